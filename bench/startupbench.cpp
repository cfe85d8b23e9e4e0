// SPDX-FileCopyrightText: 2026 The Quillmarte developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Start-up time of quillmarte: from the launch of the process until its master
// passphrase dialog is painted on screen, as a multiple of the same time for
// minimalwindow, a Qt Widgets program that shows one window and nothing else.
// Both are measured in the same run, in turn, so the machine's speed cancels.
// A third subject, the same minimal window with one line of text, is timed
// alongside for information: it shows what of the difference is the font
// set-up that any window with text goes through.
//
// Everything happens on a private X server (Xvfb, Qt's xcb platform, as on a
// desktop) and a private session bus on which fakeportal answers the
// desktop portal's color-scheme, as a desktop's portal would. Each launch gets
// a fresh home folder, so the program goes through its first start.
//
// The times are taken from the outside, without touching the program: the
// bench watches the X server itself. It follows the top-level windows being
// created, configured and mapped, and, through the DAMAGE extension on the
// root window, every drawing on the screen. A window is on screen at the first
// drawing into its area after it was mapped with the expected title. The
// bench sleeps in poll() on the X connection, so an event is seen as it comes,
// not on a polling tick.
//
// The phases of quillmarte's own start come from its start-up trace: each
// launch names a file in QUILLMARTE_STARTUP_TRACE, where the program writes
// a monotonic time stamp at each mark (nothing else), and the bench prints
// the median moment of each mark after the launch. With --loader the dynamic
// loader's own statistics (LD_DEBUG=statistics) are read for each launch
// too: the time it took to load and relocate the libraries.
//
//   startupbench [--runs N] [--warmup N] [--color-scheme N] [--verbose]
//                [--loader] [--program PATH] [--baseline PATH] [--portal PATH]

#include <xcb/xcb.h>
#include <xcb/xcbext.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <map>
#include <memory>
#include <optional>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr double targetRatio = 1.5;
constexpr int launchTimeoutMs = 30000;
const char programTitle[] = "Master Passphrase";
const char baselineTitle[] = "Startup baseline";

double nowMs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

[[noreturn]] void fail(const std::string& message)
{
    std::fprintf(stderr, "startupbench: %s\n", message.c_str());
    std::exit(1);
}

bool isExecutable(const std::string& path)
{
    return ::access(path.c_str(), X_OK) == 0;
}

// ---------------------------------------------------------------- folders

int removeEntry(const char* path, const struct stat*, int, struct FTW*)
{
    ::remove(path);
    return 0;
}

class TemporaryFolder
{
public:
    TemporaryFolder()
    {
        std::string pattern = "/tmp/startupbench.XXXXXX";
        if (!::mkdtemp(pattern.data()))
            fail("no temporary folder: " + std::string(std::strerror(errno)));
        m_path = pattern;
    }
    ~TemporaryFolder() { removeTree(m_path); }
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    const std::string& path() const { return m_path; }

    static void removeTree(const std::string& path)
    {
        ::nftw(path.c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS);
    }

private:
    std::string m_path;
};

void makeFolder(const std::string& path, mode_t mode = 0755)
{
    if (::mkdir(path.c_str(), mode) != 0 && errno != EEXIST)
        fail("cannot create " + path + ": " + std::strerror(errno));
}

void writeFile(const std::string& path, const std::string& text)
{
    FILE* file = std::fopen(path.c_str(), "w");
    if (!file || std::fwrite(text.data(), 1, text.size(), file) != text.size() || std::fclose(file) != 0)
        fail("cannot write " + path);
}

// ---------------------------------------------------------------- helper processes

// A helper that lives as long as the bench: it is told to stop when the bench
// dies, and stopped by its id at the end.
class Service
{
public:
    // Starts argv with the given environment; with readOutput its standard
    // output goes to a pipe the bench reads, with quietErrors its standard
    // error is dropped.
    Service(const std::string& name, std::vector<std::string> argv,
            const std::vector<std::string>& environment, bool readOutput, bool quietErrors)
        : m_name(name)
    {
        int output[2] = {-1, -1};
        if (readOutput && ::pipe2(output, O_CLOEXEC) != 0)
            fail("pipe: " + std::string(std::strerror(errno)));
        std::vector<char*> args;
        for (std::string& arg : argv)
            args.push_back(arg.data());
        args.push_back(nullptr);
        std::vector<std::string> envCopy = environment;
        std::vector<char*> envp;
        for (std::string& entry : envCopy)
            envp.push_back(entry.data());
        envp.push_back(nullptr);

        m_pid = ::fork();
        if (m_pid < 0)
            fail("fork: " + std::string(std::strerror(errno)));
        if (m_pid == 0) {
            ::prctl(PR_SET_PDEATHSIG, static_cast<unsigned long>(SIGTERM));
            if (readOutput)
                ::dup2(output[1], STDOUT_FILENO);
            if (quietErrors) {
                const int null = ::open("/dev/null", O_WRONLY);
                ::dup2(null, STDERR_FILENO);
            }
            ::execve(args[0], args.data(), envp.data());
            std::fprintf(stderr, "startupbench: cannot run %s: %s\n", args[0], std::strerror(errno));
            ::_exit(127);
        }
        if (readOutput) {
            ::close(output[1]);
            m_output = output[0];
        }
    }

    ~Service()
    {
        if (m_output >= 0)
            ::close(m_output);
        ::kill(m_pid, SIGTERM);
        ::waitpid(m_pid, nullptr, 0);
    }
    Service(const Service&) = delete;
    Service& operator=(const Service&) = delete;

    // The next line of the helper's output; fails after timeoutMs.
    std::string readLine(int timeoutMs)
    {
        const double deadline = nowMs() + timeoutMs;
        for (;;) {
            const size_t end = m_buffer.find('\n');
            if (end != std::string::npos) {
                std::string line = m_buffer.substr(0, end);
                m_buffer.erase(0, end + 1);
                return line;
            }
            const int left = static_cast<int>(deadline - nowMs());
            pollfd fd{m_output, POLLIN, 0};
            if (left <= 0 || ::poll(&fd, 1, left) <= 0)
                fail(m_name + " printed nothing in time");
            char chunk[256];
            const ssize_t got = ::read(m_output, chunk, sizeof chunk);
            if (got <= 0)
                fail(m_name + " ended before it was ready");
            m_buffer.append(chunk, static_cast<size_t>(got));
        }
    }

    pid_t pid() const { return m_pid; }

private:
    std::string m_name;
    pid_t m_pid = -1;
    int m_output = -1;
    std::string m_buffer;
};

// An X server on a free display: Xvfb picks the number and writes it to the
// descriptor named by -displayfd once it accepts connections.
std::unique_ptr<Service> startXServer(std::string* display)
{
    int ready[2];
    if (::pipe(ready) != 0)
        fail("pipe: " + std::string(std::strerror(errno)));
    ::fcntl(ready[0], F_SETFD, FD_CLOEXEC);
    auto server = std::make_unique<Service>(
        "Xvfb",
        std::vector<std::string>{"/usr/bin/Xvfb", "-displayfd", std::to_string(ready[1]), "-screen", "0",
                                 "1280x800x24", "-nolisten", "tcp", "-noreset"},
        std::vector<std::string>{"PATH=/usr/bin:/bin"}, false, true);
    ::close(ready[1]);

    std::string number;
    const double deadline = nowMs() + 10000;
    for (;;) {
        const int left = static_cast<int>(deadline - nowMs());
        pollfd fd{ready[0], POLLIN, 0};
        if (left <= 0 || ::poll(&fd, 1, left) <= 0)
            fail("Xvfb did not start in time");
        char c;
        if (::read(ready[0], &c, 1) != 1)
            fail("Xvfb did not start");
        if (c == '\n')
            break;
        number += c;
    }
    ::close(ready[0]);
    *display = ":" + number;
    return server;
}

// ---------------------------------------------------------------- X server

// The DAMAGE extension, spoken directly: its client library's headers are not
// part of the build's dependencies, and three messages are all the bench needs.
xcb_extension_t damageExtension = {"DAMAGE", 0};
constexpr uint8_t damageQueryVersion = 0;
constexpr uint8_t damageCreate = 1;
constexpr uint8_t damageReportRawRectangles = 0;

struct DamageQueryVersionRequest
{
    uint8_t majorOpcode;
    uint8_t minorOpcode;
    uint16_t length;
    uint32_t clientMajorVersion;
    uint32_t clientMinorVersion;
};

struct DamageCreateRequest
{
    uint8_t majorOpcode;
    uint8_t minorOpcode;
    uint16_t length;
    uint32_t damage;
    uint32_t drawable;
    uint8_t level;
    uint8_t pad[3];
};

struct DamageNotifyEvent
{
    uint8_t responseType;
    uint8_t level;
    uint16_t sequence;
    uint32_t drawable;
    uint32_t damage;
    uint32_t timestamp;
    int16_t areaX, areaY;
    uint16_t areaWidth, areaHeight;
    int16_t geometryX, geometryY;
    uint16_t geometryWidth, geometryHeight;
};
static_assert(sizeof(DamageNotifyEvent) == 32, "DamageNotify is one 32-byte event");

template <typename Request>
unsigned sendDamageRequest(xcb_connection_t* connection, uint8_t minorOpcode, Request* request, bool hasReply)
{
    const xcb_protocol_request_t description = {1, &damageExtension, minorOpcode,
                                                static_cast<uint8_t>(!hasReply)};
    iovec parts[3] = {};
    parts[2].iov_base = request;
    parts[2].iov_len = sizeof(Request);
    return xcb_send_request(connection, XCB_REQUEST_CHECKED, parts + 2, &description);
}

struct Rectangle
{
    int x = 0, y = 0, width = 0, height = 0;

    bool intersects(const Rectangle& other) const
    {
        return x < other.x + other.width && other.x < x + width && y < other.y + other.height &&
               other.y < y + height;
    }
};

class Screen
{
public:
    explicit Screen(const std::string& display)
    {
        m_connection = xcb_connect(display.c_str(), nullptr);
        if (xcb_connection_has_error(m_connection))
            fail("cannot connect to the X server on " + display);
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;

        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(m_connection, m_root, XCB_CW_EVENT_MASK, &mask);

        const xcb_query_extension_reply_t* damage = xcb_get_extension_data(m_connection, &damageExtension);
        if (!damage || !damage->present)
            fail("the X server has no DAMAGE extension");
        m_damageEvent = damage->first_event;

        DamageQueryVersionRequest version{0, 0, 0, 1, 1};
        xcb_generic_error_t* error = nullptr;
        void* reply = xcb_wait_for_reply(
            m_connection, sendDamageRequest(m_connection, damageQueryVersion, &version, true), &error);
        if (!reply)
            fail("DAMAGE does not answer its version query");
        std::free(reply);

        // Damage on the root window covers every drawing into any window on
        // the screen, in root coordinates.
        DamageCreateRequest create{0, 0, 0, xcb_generate_id(m_connection), m_root, damageReportRawRectangles,
                                   {}};
        const xcb_void_cookie_t created = {sendDamageRequest(m_connection, damageCreate, &create, false)};
        if (xcb_generic_error_t* createError = xcb_request_check(m_connection, created)) {
            std::free(createError);
            fail("cannot watch the screen for drawing");
        }

        m_netWmName = atom("_NET_WM_NAME");
        m_utf8String = atom("UTF8_STRING");
    }

    ~Screen() { xcb_disconnect(m_connection); }
    Screen(const Screen&) = delete;
    Screen& operator=(const Screen&) = delete;

    struct Times
    {
        double mappedMs = 0;
        double paintedMs = 0;
    };

    // Waits until a window titled `title` is mapped and drawn into, and returns
    // both moments; nothing when `alive` says the process ended or time runs out.
    template <typename Alive>
    std::optional<Times> waitForWindow(const std::string& title, double startMs, Alive alive)
    {
        std::map<xcb_window_t, Window> windows;
        const double deadline = startMs + launchTimeoutMs;
        for (;;) {
            while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection)) {
                const double at = nowMs();
                const std::optional<double> painted = handle(event, title, at, &windows);
                std::free(event);
                if (painted) {
                    for (const auto& entry : windows) {
                        if (entry.second.target && entry.second.mapped)
                            return Times{entry.second.mappedAt - startMs, *painted - startMs};
                    }
                }
            }
            if (xcb_connection_has_error(m_connection))
                fail("lost the X server");
            if (!alive())
                return std::nullopt;
            const double left = deadline - nowMs();
            if (left <= 0)
                return std::nullopt;
            // The timeout only bounds how late a dead child is noticed; events
            // end the wait at once.
            pollfd fd{xcb_get_file_descriptor(m_connection), POLLIN, 0};
            ::poll(&fd, 1, static_cast<int>(std::min(left, 50.0)) + 1);
        }
    }

    // Reads and drops what the server has sent so far.
    void drain()
    {
        sync();
        while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection))
            std::free(event);
    }

private:
    struct Window
    {
        Rectangle area;
        bool mapped = false;
        bool target = false;
        double mappedAt = 0;
    };

    // One round trip: everything sent before it has been handled by the server.
    void sync()
    {
        std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
    }

    xcb_atom_t atom(const char* name)
    {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
            m_connection, xcb_intern_atom(m_connection, 0, static_cast<uint16_t>(std::strlen(name)), name),
            nullptr);
        if (!reply)
            fail(std::string("no atom ") + name);
        const xcb_atom_t value = reply->atom;
        std::free(reply);
        return value;
    }

    std::string windowTitle(xcb_window_t window)
    {
        std::string title;
        for (const auto& [property, type] :
             {std::pair{m_netWmName, m_utf8String},
              std::pair{xcb_atom_t(XCB_ATOM_WM_NAME), xcb_atom_t(XCB_ATOM_STRING)}}) {
            xcb_get_property_reply_t* reply = xcb_get_property_reply(
                m_connection, xcb_get_property(m_connection, 0, window, property, type, 0, 256), nullptr);
            if (reply) {
                title.assign(static_cast<const char*>(xcb_get_property_value(reply)),
                             static_cast<size_t>(xcb_get_property_value_length(reply)));
                std::free(reply);
            }
            if (!title.empty())
                break;
        }
        return title;
    }

    // Returns the moment when the target window received its first drawing.
    std::optional<double> handle(xcb_generic_event_t* event, const std::string& title, double at,
                                 std::map<xcb_window_t, Window>* windows)
    {
        const uint8_t type = event->response_type & 0x7f;
        switch (type) {
        case XCB_CREATE_NOTIFY: {
            const auto* created = reinterpret_cast<xcb_create_notify_event_t*>(event);
            if (created->parent == m_root && !created->override_redirect)
                (*windows)[created->window].area = {created->x, created->y, created->width, created->height};
            return std::nullopt;
        }
        case XCB_CONFIGURE_NOTIFY: {
            const auto* configured = reinterpret_cast<xcb_configure_notify_event_t*>(event);
            const auto found = windows->find(configured->window);
            if (configured->event == m_root && found != windows->end())
                found->second.area = {configured->x, configured->y, configured->width, configured->height};
            return std::nullopt;
        }
        case XCB_MAP_NOTIFY: {
            const auto* mapped = reinterpret_cast<xcb_map_notify_event_t*>(event);
            const auto found = windows->find(mapped->window);
            if (mapped->event == m_root && found != windows->end()) {
                found->second.mapped = true;
                found->second.mappedAt = at;
                found->second.target = windowTitle(mapped->window) == title;
            }
            return std::nullopt;
        }
        case XCB_UNMAP_NOTIFY: {
            const auto* unmapped = reinterpret_cast<xcb_unmap_notify_event_t*>(event);
            const auto found = windows->find(unmapped->window);
            if (unmapped->event == m_root && found != windows->end())
                found->second.mapped = false;
            return std::nullopt;
        }
        case XCB_DESTROY_NOTIFY:
            windows->erase(reinterpret_cast<xcb_destroy_notify_event_t*>(event)->window);
            return std::nullopt;
        default:
            break;
        }
        if (type != m_damageEvent)
            return std::nullopt;
        const auto* damage = reinterpret_cast<DamageNotifyEvent*>(event);
        const Rectangle drawn{damage->areaX, damage->areaY, damage->areaWidth, damage->areaHeight};
        for (const auto& entry : *windows) {
            if (entry.second.target && entry.second.mapped && entry.second.area.intersects(drawn))
                return at;
        }
        return std::nullopt;
    }

    xcb_connection_t* m_connection = nullptr;
    xcb_window_t m_root = 0;
    uint8_t m_damageEvent = 0;
    xcb_atom_t m_netWmName = 0;
    xcb_atom_t m_utf8String = 0;
};

// ---------------------------------------------------------------- launches

struct Sample
{
    double mappedMs = 0;
    double paintedMs = 0;
    long peakRssKiB = 0;
    // Moments of the program's start-up marks after the launch, in the order
    // written; the first of each name counts.
    std::vector<std::pair<std::string, double>> marks;
};

struct Subject
{
    std::string label;
    std::string path;
    std::string title;
    std::vector<std::string> arguments;
    std::vector<Sample> samples;
    bool traced = false;
};

struct Session
{
    std::string display;
    std::string busAddress;
    std::string folder;
    int launches = 0;
    bool loaderStatistics = false;
};

// The marks of one launch's trace file, as milliseconds after startMs.
std::vector<std::pair<std::string, double>> readTrace(const std::string& path, double startMs)
{
    std::vector<std::pair<std::string, double>> marks;
    FILE* file = std::fopen(path.c_str(), "r");
    if (!file)
        return marks;
    char name[64];
    long long nanoseconds = 0;
    while (std::fscanf(file, "%63s %lld", name, &nanoseconds) == 2) {
        const std::string key = name;
        if (std::none_of(marks.begin(), marks.end(), [&](const auto& mark) { return mark.first == key; }))
            marks.emplace_back(key, static_cast<double>(nanoseconds) / 1e6 - startMs);
    }
    std::fclose(file);
    return marks;
}

// The loader's statistics of one launch, as marks: its own start-up time and
// the part of it spent on relocation, in millions of the processor's time
// stamp cycles (which the loader counts in), and the number of relocations.
void readLoaderStatistics(const std::string& folder, std::vector<std::pair<std::string, double>>* marks)
{
    DIR* directory = ::opendir(folder.c_str());
    if (!directory)
        return;
    while (const dirent* entry = ::readdir(directory)) {
        if (std::strncmp(entry->d_name, "ld.", 3) != 0)
            continue;
        FILE* file = std::fopen((folder + "/" + entry->d_name).c_str(), "r");
        if (!file)
            continue;
        char line[512];
        while (std::fgets(line, sizeof line, file)) {
            const auto take = [&](const char* label, const char* key, double scale) {
                const char* found = std::strstr(line, label);
                if (!found)
                    return;
                const char* at = found + std::strlen(label);
                while (*at == ' ' || *at == '\t')
                    ++at;
                std::string digits;
                for (; *at; ++at) {
                    if (*at >= '0' && *at <= '9')
                        digits += *at;
                    else if (*at != ',')
                        break;
                }
                if (!digits.empty())
                    marks->emplace_back(key, std::strtod(digits.c_str(), nullptr) * scale);
            };
            take("total startup time in dynamic loader:", "loader-total", 1e-6);
            take("time needed for relocation:", "loader-relocation", 1e-6);
            take("number of relocations:", "loader-relocations(count)", 1);
            take("number of relocations from cache:", "loader-relocations-cached(count)", 1);
        }
        std::fclose(file);
    }
    ::closedir(directory);
}

std::vector<std::string> childEnvironment(const Session& session, const std::string& home)
{
    // A clean environment: only what a desktop session would hand over, with
    // this run's own display, bus and home folder. The cache folder is shared
    // by all launches, like a user's.
    std::vector<std::string> environment = {
        "HOME=" + home,
        "XDG_CONFIG_HOME=" + home + "/.config",
        "XDG_DATA_HOME=" + home + "/.local/share",
        "XDG_CACHE_HOME=" + session.folder + "/cache",
        "XDG_RUNTIME_DIR=" + session.folder + "/runtime",
        "DISPLAY=" + session.display,
        "DBUS_SESSION_BUS_ADDRESS=" + session.busAddress,
        "QT_QPA_PLATFORM=xcb",
    };
    for (const char* name : {"PATH", "LANG", "LC_ALL", "LC_CTYPE"}) {
        if (const char* value = std::getenv(name))
            environment.push_back(std::string(name) + "=" + value);
    }
    return environment;
}

std::optional<Sample> launch(Screen& screen, Session& session, const Subject& subject, std::string* error)
{
    const std::string runFolder = session.folder + "/launch-" + std::to_string(session.launches++);
    const std::string home = runFolder + "/home";
    makeFolder(runFolder);
    makeFolder(home);

    std::vector<std::string> environment = childEnvironment(session, home);
    const std::string tracePath = runFolder + "/trace";
    if (subject.traced) {
        environment.push_back("QUILLMARTE_STARTUP_TRACE=" + tracePath);
        if (session.loaderStatistics) {
            environment.push_back("LD_DEBUG=statistics");
            environment.push_back("LD_DEBUG_OUTPUT=" + runFolder + "/ld");
        }
    }
    std::vector<char*> envp;
    for (std::string& entry : environment)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::vector<std::string> arguments = {subject.path};
    arguments.insert(arguments.end(), subject.arguments.begin(), subject.arguments.end());
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    const std::string& path = subject.path;

    screen.drain();
    const double start = nowMs();
    pid_t pid = -1;
    if (const int failed = ::posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv.data(), envp.data()))
        fail("cannot start " + path + ": " + std::strerror(failed));

    int status = 0;
    bool exited = false;
    const std::optional<Screen::Times> times = screen.waitForWindow(subject.title, start, [&] {
        exited = exited || ::waitpid(pid, &status, WNOHANG) == pid;
        return !exited;
    });

    rusage usage{};
    if (!exited) {
        ::kill(pid, SIGKILL);
        ::wait4(pid, &status, 0, &usage);
    }
    std::vector<std::pair<std::string, double>> marks;
    if (subject.traced) {
        marks = readTrace(tracePath, start);
        if (session.loaderStatistics)
            readLoaderStatistics(runFolder, &marks);
    }
    TemporaryFolder::removeTree(runFolder);
    if (!times) {
        *error = exited
                     ? subject.label + " ended before its window was on screen"
                     : "no window \"" + subject.title + "\" from " + subject.label + " within the time limit";
        return std::nullopt;
    }
    // Lets the X server and the bus finish with the killed client.
    ::usleep(100 * 1000);
    marks.emplace_back("mapped (X server)", times->mappedMs);
    marks.emplace_back("on screen (X server)", times->paintedMs);
    return Sample{times->mappedMs, times->paintedMs, usage.ru_maxrss, std::move(marks)};
}

// ---------------------------------------------------------------- figures

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

template <typename Field> std::vector<double> column(const std::vector<Sample>& samples, Field field)
{
    std::vector<double> values;
    for (const Sample& sample : samples)
        values.push_back(static_cast<double>(sample.*field));
    return values;
}

std::string spread(const std::vector<double>& values)
{
    char text[64];
    std::snprintf(text, sizeof text, "%6.1f  (%.1f-%.1f)", median(values),
                  *std::min_element(values.begin(), values.end()),
                  *std::max_element(values.begin(), values.end()));
    return text;
}

// The median moment of each of the program's marks, in the order of the
// first launch, and the median step from the mark before; a mark is left out
// of a step when a launch did not write it.
void printPhases(const std::vector<Sample>& samples)
{
    if (samples.empty())
        return;
    std::vector<std::string> names;
    for (const Sample& sample : samples) {
        for (const auto& mark : sample.marks) {
            if (std::find(names.begin(), names.end(), mark.first) == names.end())
                names.push_back(mark.first);
        }
    }
    const auto find = [](const Sample& sample, const std::string& name) -> std::optional<double> {
        for (const auto& mark : sample.marks) {
            if (mark.first == name)
                return mark.second;
        }
        return std::nullopt;
    };
    // In the order of their median moments; the loader's figures last.
    const auto medianOf = [&](const std::string& name) {
        std::vector<double> at;
        for (const Sample& sample : samples) {
            if (const std::optional<double> moment = find(sample, name))
                at.push_back(*moment);
        }
        return name.rfind("loader-", 0) == 0 ? 1e12 : median(at);
    };
    std::stable_sort(names.begin(), names.end(),
                     [&](const std::string& a, const std::string& b) { return medianOf(a) < medianOf(b); });
    std::printf("\nquillmarte's start, median ms after the launch (and step from the mark before):\n");
    std::string previous;
    for (const std::string& name : names) {
        std::vector<double> at, step;
        for (const Sample& sample : samples) {
            const std::optional<double> moment = find(sample, name);
            if (!moment)
                continue;
            at.push_back(*moment);
            if (const std::optional<double> before =
                    previous.empty() ? std::optional<double>(0.0) : find(sample, previous))
                step.push_back(*moment - *before);
        }
        if (at.empty())
            continue;
        const bool count = name.find("(count)") != std::string::npos;
        const bool loader = name.rfind("loader-", 0) == 0;
        if (count)
            std::printf("  %-28s %10.0f\n", name.c_str(), median(at));
        else if (loader)
            std::printf("  %-28s %8.1f Mcycles\n", name.c_str(), median(at));
        else {
            std::printf("  %-28s %8.1f   +%6.1f\n", name.c_str(), median(at),
                        step.empty() ? 0.0 : median(step));
            previous = name;
        }
    }
}

void usage(int exitCode)
{
    std::fprintf(exitCode ? stderr : stdout,
                 "usage: startupbench [--runs N] [--warmup N] [--color-scheme N] [--verbose]\n"
                 "                    [--loader] [--program PATH] [--baseline PATH] [--portal PATH]\n");
    std::exit(exitCode);
}

} // namespace

int main(int argc, char* argv[])
{
    int runs = 10;
    int warmup = 1;
    int colorScheme = 0;
    bool verbose = false;
    bool loaderStatistics = false;
    std::string programPath = QUILLMARTE_PROGRAM;
    std::string baselinePath = MINIMAL_WINDOW_PROGRAM;
    std::string portalPath = FAKEPORTAL_PROGRAM;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        const auto value = [&]() -> std::string {
            if (i + 1 >= argc)
                usage(2);
            return argv[++i];
        };
        const auto number = [&](int minimum) {
            const std::string text = value();
            char* end = nullptr;
            const long parsed = std::strtol(text.c_str(), &end, 10);
            if (text.empty() || *end || parsed < minimum || parsed > 1000)
                usage(2);
            return static_cast<int>(parsed);
        };
        if (option == "--runs")
            runs = number(1);
        else if (option == "--warmup")
            warmup = number(0);
        else if (option == "--color-scheme")
            colorScheme = number(0);
        else if (option == "--verbose")
            verbose = true;
        else if (option == "--loader")
            loaderStatistics = true;
        else if (option == "--program")
            programPath = value();
        else if (option == "--baseline")
            baselinePath = value();
        else if (option == "--portal")
            portalPath = value();
        else if (option == "--help" || option == "-h")
            usage(0);
        else
            usage(2);
    }
    for (const std::string& path : {programPath, baselinePath, portalPath, std::string("/usr/bin/Xvfb")}) {
        if (!isExecutable(path))
            fail(path + " is missing; build everything first (Xvfb comes from the xvfb package)");
    }
    std::string daemon = "/usr/bin/dbus-daemon";
    if (!isExecutable(daemon))
        fail(daemon + " is missing (dbus-daemon package)");

    TemporaryFolder folder;
    Session session;
    session.folder = folder.path();
    session.loaderStatistics = loaderStatistics;
    makeFolder(session.folder + "/cache");
    makeFolder(session.folder + "/runtime", 0700);

    const std::unique_ptr<Service> xServer = startXServer(&session.display);

    // No <servicedir>: nothing on the bus may be started on demand.
    const std::string busConfig = session.folder + "/bus.conf";
    writeFile(busConfig,
              "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
              " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
              "<busconfig>\n"
              "  <type>session</type>\n"
              "  <listen>unix:path=" +
                  session.folder +
                  "/bus</listen>\n"
                  "  <auth>EXTERNAL</auth>\n"
                  "  <policy context=\"default\">\n"
                  "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
                  "    <allow eavesdrop=\"true\"/>\n"
                  "    <allow own=\"*\"/>\n"
                  "  </policy>\n"
                  "</busconfig>\n");
    Service bus("dbus-daemon",
                {daemon, "--config-file=" + busConfig, "--nofork", "--nopidfile", "--print-address"},
                {"PATH=/usr/bin:/bin"}, true, true);
    session.busAddress = bus.readLine(10000);

    Service portal(
        "fakeportal", {portalPath, "--color-scheme", std::to_string(colorScheme)},
        {"DBUS_SESSION_BUS_ADDRESS=" + session.busAddress, "XDG_RUNTIME_DIR=" + session.folder + "/runtime"},
        true, false);
    const std::string portalReady = portal.readLine(10000);
    if (portalReady.find("serving") == std::string::npos)
        fail("fakeportal said: " + portalReady);

    Screen screen(session.display);

    Subject baseline{"minimal window", baselinePath, baselineTitle, {}, {}};
    // Not the yardstick of the target: it shows how much of the difference
    // any window with text pays for the fonts.
    Subject textBaseline{"minimal + text", baselinePath, baselineTitle, {"--text"}, {}};
    Subject program{"quillmarte", programPath, programTitle, {}, {}, true};

    std::printf(
        "Start-up: process launch until the window is painted on screen (Xvfb %s, Qt xcb),\n"
        "quillmarte's master passphrase dialog against a minimal Qt Widgets window (and the same\n"
        "window with one line of text).\n"
        "%d runs each, alternating, after %d warm-up each; a fresh home folder per launch (first start);\n"
        "desktop portal answering color-scheme %d.\n\n",
        session.display.c_str(), runs, warmup, colorScheme);
    std::fflush(stdout);

    for (int round = 0; round < warmup + runs; ++round) {
        // Alternating which goes first cancels a drift of the machine's speed.
        Subject* order[3] = {&baseline, &textBaseline, &program};
        if (round % 2)
            std::reverse(std::begin(order), std::end(order));
        for (Subject* subject : order) {
            std::string error;
            const std::optional<Sample> sample = launch(screen, session, *subject, &error);
            if (!sample)
                fail(error);
            if (round < warmup)
                continue;
            subject->samples.push_back(*sample);
            if (verbose)
                std::printf("  %-15s mapped %7.1f ms  painted %7.1f ms  peak RSS %ld KiB\n",
                            subject->label.c_str(), sample->mappedMs, sample->paintedMs, sample->peakRssKiB);
        }
    }
    if (verbose)
        std::printf("\n");

    std::printf("%-16s  %-24s  %-24s  %s\n", "", "mapped ms (min-max)", "on screen ms (min-max)",
                "peak RSS MiB");
    for (const Subject* subject : {&baseline, &textBaseline, &program}) {
        std::vector<double> rss = column(subject->samples, &Sample::peakRssKiB);
        for (double& value : rss)
            value /= 1024.0;
        std::printf("%-16s  %-24s  %-24s  %s\n", subject->label.c_str(),
                    spread(column(subject->samples, &Sample::mappedMs)).c_str(),
                    spread(column(subject->samples, &Sample::paintedMs)).c_str(), spread(rss).c_str());
    }
    printPhases(program.samples);

    const auto onScreen = [](const Subject& subject) {
        return median(column(subject.samples, &Sample::paintedMs));
    };
    const double ratio = onScreen(program) / onScreen(baseline);
    std::printf("\nquillmarte / minimal window, medians on screen: %.2fx (target <= %.1fx: %s)\n", ratio,
                targetRatio, ratio <= targetRatio ? "met" : "MISSED");
    std::printf("minimal + text / minimal window: %.2fx; quillmarte / minimal + text: %.2fx\n",
                onScreen(textBaseline) / onScreen(baseline), onScreen(program) / onScreen(textBaseline));
    std::printf("Peak RSS is the process peak when it was stopped, right after the window was on screen.\n");
    return 0;
}
