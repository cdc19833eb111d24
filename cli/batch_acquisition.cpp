#include "cli/batch_acquisition.h"

#include <algorithm>
#include <limits>

#include "cli/messages.h"
#include "cli/scanner_settings.h"
#include "cli/terminal.h"
#include "platform/signals/end_signals.h"
#include "twain/twain.h"

namespace {

// A page handed on is freed when its handler is done with it, a handler that raised included,
// unless the handler took it.
struct TFreedUnlessTaken {
    TAcquiredPage& page;
    ~TFreedUnlessTaken() {
        if (!page.Taken()) TWAIN_FreeDib(page.Dib());
    }
};

// The outcome of one acquisition added to the run's, its pages numbered after the earlier ones.
void addOutcome(TAcquisitionOutcome& run, const TAcquisitionOutcome& part, int firstNumber) {
    run.refused = run.refused || part.refused;
    run.delivered += part.delivered;
    run.kept += part.kept;
    run.skipped += part.skipped;
    run.stopped = run.stopped || part.stopped;
    run.stoppedByRequest = run.stoppedByRequest || part.stoppedByRequest;
    for (TPageProblem problem : part.problems) {
        problem.number += firstNumber;
        run.problems.push_back(std::move(problem));
    }
}

// Whether the run goes on after an acquisition: not once nothing came, a page could not be
// kept, the scanner refused an option or the tool is ending.
bool goesOn(const TAcquisitionOutcome& part) {
    return !part.refused && !part.stopped && !part.stoppedByRequest && part.delivered > 0 &&
           ScannerSettingsRefusal().empty() && CaughtEndSignal() == 0;
}

}  // namespace

TAcquisitionOutcome AcquireBatches(const TScanOptions& options, const TPageHandler& handlePage) {
    TAcquisitionOutcome run;
    int pagesBefore = 0;
    // Without a count, a prompt asks until the operator ends it.
    const int batches = options.batchCount > 0 ? options.batchCount
                        : options.batchPrompt  ? std::numeric_limits<int>::max()
                                               : 1;
    for (int batch = 1; batch <= batches; ++batch) {
        if (batch > 1 && options.batchPrompt &&
            AskForNextPage(ScanText::NextPagePrompt()) == TPromptAnswer::Finish)
            break;
        int highest = 0;
        const TAcquisitionOutcome part =
            AcquirePagesAsTheyArrive(nullptr, 0, [&](TAcquiredPage& page) {
                highest = std::max(highest, page.Number());
                // The page handed on under its number in the run; whatever the handler did not
                // take is freed here, as the routine would.
                TAcquiredPage numbered(pagesBefore + page.Number(), page.Take());
                const TFreedUnlessTaken freed{numbered};
                const TPageVerdict verdict = handlePage(numbered);
                page.SetNotKeptReason(numbered.NotKeptReason());
                return verdict;
            });
        addOutcome(run, part, pagesBefore);
        for (const TPageProblem& problem : part.problems)
            highest = std::max(highest, problem.number);
        pagesBefore += highest;
        if (!goesOn(part)) break;
    }
    return run;
}
