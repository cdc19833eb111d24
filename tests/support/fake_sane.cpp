// A SANE library for the worker's tests (VELORIN_TEST_SANE_LIBRARY names it): one device,
// "fake:0", whose small grey or colour pages carry their number in every byte, and a fault in
// a chosen call. VELORIN_FAKE_SANE, read when the library starts, sets it up:
//
//   pages=N            sheets in the feeder at every open (3); the flatbed gives a page at
//                      every start
//   hang=CALL          the call never returns        CALL: init, devices, open, start, read,
//   crash=CALL         the call ends the process           cancel, close
//   page=K             the fault comes with page K since the open (1), for start, read and
//                      cancel
//   refuse=OPTION      setting that option (mode, resolution, source) fails
//   reload=1           a value set asks for the descriptions to be reloaded, and every call but
//                      a descriptor's fails until one is fetched, as SANE's network backend does
//   duplex=1           the sources include "ADF Duplex": each sheet gives its front, then its
//                      back
//   jam=K              the start of page K answers that the paper jammed
#include <sane/sane.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr int kWidth = 40;
constexpr int kHeight = 30;

struct Config {
    int pages = 3;
    std::string hang;
    std::string crash;
    int page = 1;
    std::string refuse;
    bool reload = false;
    bool duplex = false;
    int jam = 0;
};

Config config;

// The device's state: one device, one handle.
struct Device {
    char mode[16] = "Gray";
    char source[32] = "Flatbed";
    SANE_Word resolution = 75;
    int started = 0;  // pages started so far, the current one included
    int fed = 0;      // sheets taken from the feeder
    bool scanning = false;
    int sent = 0;           // bytes of the current page read
    bool stale = false;     // descriptions to be fetched again (reload=1)
    bool backNext = false;  // duplex: the sheet's back side comes at the next start
};

Device device;
int handleTag;

void readConfig() {
    config = Config{};
    const char* text = std::getenv("VELORIN_FAKE_SANE");
    std::string rest = text ? text : "";
    while (!rest.empty()) {
        const size_t end = rest.find(';');
        const std::string item = rest.substr(0, end);
        rest = end == std::string::npos ? "" : rest.substr(end + 1);
        const size_t equals = item.find('=');
        if (equals == std::string::npos) continue;
        const std::string key = item.substr(0, equals), value = item.substr(equals + 1);
        if (key == "pages") config.pages = std::atoi(value.c_str());
        if (key == "hang") config.hang = value;
        if (key == "crash") config.crash = value;
        if (key == "page") config.page = std::atoi(value.c_str());
        if (key == "refuse") config.refuse = value;
        if (key == "reload") config.reload = value == "1";
        if (key == "duplex") config.duplex = value == "1";
        if (key == "jam") config.jam = std::atoi(value.c_str());
    }
}

// Where the chosen fault strikes.
void faultIn(const char* call, bool perPage = false) {
    if (perPage && device.started != config.page) return;
    if (config.crash == call) std::abort();
    if (config.hang == call)
        for (;;) pause();
}

bool colour() {
    return std::strcmp(device.mode, "Color") == 0;
}

int bytesPerLine() {
    return colour() ? kWidth * 3 : kWidth;
}

const SANE_String_Const kModes[] = {"Gray", "Color", nullptr};
const SANE_String_Const kSources[] = {"Flatbed", "Automatic Document Feeder", nullptr};
const SANE_String_Const kDuplexSources[] = {"Flatbed", "Automatic Document Feeder", "ADF Duplex",
                                            nullptr};
const SANE_Word kResolutions[] = {2, 75, 150};

SANE_Option_Descriptor descriptors[] = {
    {"",
     "Number of options",
     "",
     SANE_TYPE_INT,
     SANE_UNIT_NONE,
     sizeof(SANE_Word),
     SANE_CAP_SOFT_DETECT,
     SANE_CONSTRAINT_NONE,
     {nullptr}},
    {"mode",
     "Mode",
     "",
     SANE_TYPE_STRING,
     SANE_UNIT_NONE,
     16,
     SANE_CAP_SOFT_SELECT | SANE_CAP_SOFT_DETECT,
     SANE_CONSTRAINT_STRING_LIST,
     {nullptr}},
    {"resolution",
     "Resolution",
     "",
     SANE_TYPE_INT,
     SANE_UNIT_DPI,
     sizeof(SANE_Word),
     SANE_CAP_SOFT_SELECT | SANE_CAP_SOFT_DETECT,
     SANE_CONSTRAINT_WORD_LIST,
     {nullptr}},
    {"source",
     "Source",
     "",
     SANE_TYPE_STRING,
     SANE_UNIT_NONE,
     32,
     SANE_CAP_SOFT_SELECT | SANE_CAP_SOFT_DETECT,
     SANE_CONSTRAINT_STRING_LIST,
     {nullptr}},
};
constexpr SANE_Int kOptions = sizeof descriptors / sizeof descriptors[0];

SANE_Device fakeDevice{"fake:0", "Velorin", "Fault injector", "virtual device"};
const SANE_Device* deviceList[] = {&fakeDevice, nullptr};

}  // namespace

extern "C" {

SANE_Status sane_init(SANE_Int* version, SANE_Auth_Callback) {
    readConfig();
    descriptors[1].constraint.string_list = kModes;
    descriptors[2].constraint.word_list = kResolutions;
    descriptors[3].constraint.string_list = config.duplex ? kDuplexSources : kSources;
    device = Device{};
    faultIn("init");
    if (version) *version = SANE_VERSION_CODE(1, 0, 0);
    return SANE_STATUS_GOOD;
}

void sane_exit() {}

SANE_Status sane_get_devices(const SANE_Device*** list, SANE_Bool) {
    faultIn("devices");
    *list = deviceList;
    return SANE_STATUS_GOOD;
}

SANE_Status sane_open(SANE_String_Const name, SANE_Handle* handle) {
    faultIn("open");
    if (std::strcmp(name, "fake:0") != 0 && *name) return SANE_STATUS_INVAL;
    device.started = device.fed = 0;
    *handle = &handleTag;
    return SANE_STATUS_GOOD;
}

void sane_close(SANE_Handle) {
    faultIn("close");
}

const SANE_Option_Descriptor* sane_get_option_descriptor(SANE_Handle, SANE_Int option) {
    device.stale = false;
    return option >= 0 && option < kOptions ? &descriptors[option] : nullptr;
}

static SANE_Status controlOption(SANE_Int option, SANE_Action action, void* value, SANE_Int* info) {
    if (info) *info = 0;
    const bool set = action == SANE_ACTION_SET_VALUE;
    if (device.stale) return SANE_STATUS_INVAL;
    if (set && option > 0 && option < kOptions && config.refuse == descriptors[option].name)
        return SANE_STATUS_INVAL;
    auto text = [&](char* field, size_t size, const SANE_String_Const* allowed) {
        if (!set) {
            std::strncpy(static_cast<char*>(value), field, size);
            return SANE_STATUS_GOOD;
        }
        for (const SANE_String_Const* a = allowed; *a; ++a)
            if (std::strcmp(*a, static_cast<const char*>(value)) == 0) {
                std::strncpy(field, *a, size - 1);
                if (info) *info |= SANE_INFO_RELOAD_PARAMS;
                return SANE_STATUS_GOOD;
            }
        return SANE_STATUS_INVAL;
    };
    switch (option) {
        case 0:
            if (set) return SANE_STATUS_INVAL;
            *static_cast<SANE_Word*>(value) = kOptions;
            return SANE_STATUS_GOOD;
        case 1:
            return text(device.mode, sizeof device.mode, kModes);
        case 2:
            if (set)
                device.resolution = *static_cast<SANE_Word*>(value);
            else
                *static_cast<SANE_Word*>(value) = device.resolution;
            return SANE_STATUS_GOOD;
        case 3:
            return text(device.source, sizeof device.source,
                        config.duplex ? kDuplexSources : kSources);
        default:
            return SANE_STATUS_INVAL;
    }
}

SANE_Status sane_control_option(SANE_Handle, SANE_Int option, SANE_Action action, void* value,
                                SANE_Int* info) {
    const SANE_Status status = controlOption(option, action, value, info);
    if (status == SANE_STATUS_GOOD && action == SANE_ACTION_SET_VALUE && config.reload) {
        device.stale = true;
        if (info) *info |= SANE_INFO_RELOAD_OPTIONS;
    }
    return status;
}

SANE_Status sane_get_parameters(SANE_Handle, SANE_Parameters* p) {
    p->format = colour() ? SANE_FRAME_RGB : SANE_FRAME_GRAY;
    p->last_frame = SANE_TRUE;
    p->bytes_per_line = bytesPerLine();
    p->pixels_per_line = kWidth;
    p->lines = kHeight;
    p->depth = 8;
    return SANE_STATUS_GOOD;
}

SANE_Status sane_start(SANE_Handle) {
    const bool feeder = std::strcmp(device.source, "Flatbed") != 0;
    const bool duplex = std::strcmp(device.source, "ADF Duplex") == 0;
    if (duplex && device.backNext) {
        device.backNext = false;
    } else {
        if (feeder && device.fed >= config.pages) return SANE_STATUS_NO_DOCS;
        if (feeder) ++device.fed;
        device.backNext = duplex;
    }
    ++device.started;
    faultIn("start", true);
    if (device.started == config.jam) return SANE_STATUS_JAMMED;
    device.scanning = true;
    device.sent = 0;
    return SANE_STATUS_GOOD;
}

SANE_Status sane_read(SANE_Handle, SANE_Byte* data, SANE_Int max, SANE_Int* length) {
    *length = 0;
    if (!device.scanning) return SANE_STATUS_CANCELLED;
    // Half the page comes first, so that the fault strikes in the middle of it.
    if (device.sent > 0) faultIn("read", true);
    const int total = bytesPerLine() * kHeight;
    if (device.sent >= total) return SANE_STATUS_EOF;
    const int size = std::min({max, total - device.sent, total / 2});
    std::memset(data, device.started * 10, static_cast<size_t>(size));
    device.sent += size;
    *length = size;
    return SANE_STATUS_GOOD;
}

void sane_cancel(SANE_Handle) {
    faultIn("cancel", true);
    device.scanning = false;
}

SANE_Status sane_set_io_mode(SANE_Handle, SANE_Bool) {
    return SANE_STATUS_UNSUPPORTED;
}

SANE_Status sane_get_select_fd(SANE_Handle, SANE_Int*) {
    return SANE_STATUS_UNSUPPORTED;
}

SANE_String_Const sane_strstatus(SANE_Status) {
    return "fake status";
}

}  // extern "C"
