// Test only: plays each file named on the command line with libmpv, without picture or sound,
// and says whether its position stood still for five seconds before its end ("stalls"), so that
// a test can keep, of media it damaged, those that stall the engine. One line a file:
//   <path> stalls|ends|fails
#include <mpv/client.h>

#include <chrono>
#include <cstdio>
#include <cstring>

namespace {
using Clock = std::chrono::steady_clock;

const char *probe(const char *path)
{
    mpv_handle *mpv = mpv_create();
    if (!mpv)
        return "fails";
    for (const char *option : {"vo=null", "ao=null", "keep-open=yes", "config=no", "terminal=no"}) {
        char name[32];
        const char *value = std::strchr(option, '=');
        std::snprintf(name, sizeof name, "%.*s", int(value - option), option);
        mpv_set_option_string(mpv, name, value + 1);
    }
    mpv_initialize(mpv);
    const char *load[] = {"loadfile", path, nullptr};
    mpv_command(mpv, load);
    const auto started = Clock::now();
    auto still = Clock::now();
    double last = -2;
    bool loaded = false;
    const char *verdict = "stalls";
    while (Clock::now() - started < std::chrono::seconds(30)) {
        const mpv_event *event = mpv_wait_event(mpv, 0.25);
        if (event->event_id == MPV_EVENT_FILE_LOADED)
            loaded = true;
        if (event->event_id == MPV_EVENT_END_FILE) {
            verdict = "fails";
            break;
        }
        if (!loaded) {
            if (Clock::now() - started > std::chrono::seconds(6)) {
                verdict = "fails";
                break;
            }
            continue;
        }
        int eof = 0;
        mpv_get_property(mpv, "eof-reached", MPV_FORMAT_FLAG, &eof);
        if (eof) {
            verdict = "ends";
            break;
        }
        double at = -1;
        mpv_get_property(mpv, "time-pos", MPV_FORMAT_DOUBLE, &at);
        if (at != last) {
            last = at;
            still = Clock::now();
        } else if (Clock::now() - still > std::chrono::seconds(5)) {
            break;
        }
    }
    mpv_terminate_destroy(mpv);
    return verdict;
}
} // namespace

int main(int argc, char *argv[])
{
    for (int i = 1; i < argc; ++i) {
        std::printf("%s %s\n", argv[i], probe(argv[i]));
        std::fflush(stdout);
    }
}
