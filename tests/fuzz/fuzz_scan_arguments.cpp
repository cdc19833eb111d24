// velorin-scan's command line: any arguments give either options that hang together or an
// error text. The input is the argument list, parted by NUL bytes.
#include <string>

#include "cli/options.h"
#include "tests/fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> args = SplitFuzzInput(data, size, 64);
    if (size == 0) args.clear();
    const TParseResult parsed = ParseScanArguments(args);
    if (!parsed.options) {
        FUZZ_CHECK(!parsed.error.empty());
        return 0;
    }
    const TScanOptions& options = *parsed.options;
    // --help and --version answer at once, whatever else is given.
    if (options.command == TScanCommand::Help || options.command == TScanCommand::Version) return 0;
    if (options.command == TScanCommand::Files) FUZZ_CHECK(options.out.empty());
    if (options.command == TScanCommand::Pdf)
        FUZZ_CHECK(!options.out.empty() && options.dir.empty() && options.name.empty());
    if (options.command != TScanCommand::Files)
        FUZZ_CHECK(!options.percent && !options.width && !options.height);
    return 0;
}
