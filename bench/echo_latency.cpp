// echo-latency: the time from a key press to the repaint that shows the board's echo of it.
//   echo-latency LINK PRESSES [--click X,Y | --key KEY]... [--area X,Y,W,H]
//                [--before KEY] --press KEY [--after KEY] -- PROGRAM [ARGUMENTS...]
// Plays an echoing board on a pseudo-terminal whose device it links at LINK, starts PROGRAM
// in the running X server (set up so that it finds its port at LINK) and takes its first
// window. The --click and --key steps, in their order, open the port and give the keyboard to
// the text area (clicks are relative to the window). Then it waits for the first echo and, for
// each of PRESSES samples, types the --before key, presses the --press key through XTEST and
// notes when its byte arrives (echoed back at once) and when the window's pixels first change
// after the echo (XDamage, within --area if given), then types the --after key. Each sample
// prints one line: "PRESS_TO_ECHO_MS PRESS_TO_PAINT_MS". Keys are X keysym names (x, Return).
// Meant for a server of its own (Xvfb with a window manager) where nothing else runs.

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {
using Clock = std::chrono::steady_clock;

double msBetween(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

[[noreturn]] void fail(const std::string &message) {
    std::fprintf(stderr, "echo-latency: %s\n", message.c_str());
    std::exit(1);
}

struct Step {
    enum Kind { Click, Key } kind;
    int x = 0, y = 0;
    std::string key;
};

struct Options {
    std::string link;
    int presses = 0;
    std::vector<Step> setup;
    std::optional<XRectangle> area;
    std::string before, press, after;
    char **program = nullptr;
};

Options parse(int argc, char **argv) {
    if (argc < 4)
        fail("usage: echo-latency LINK PRESSES [--click X,Y | --key KEY]... [--area X,Y,W,H] "
             "[--before KEY] --press KEY [--after KEY] -- PROGRAM [ARGUMENTS...]");
    Options options;
    options.link = argv[1];
    options.presses = std::atoi(argv[2]);
    for (int i = 3; i < argc; ++i) {
        const std::string flag = argv[i];
        if (flag == "--") {
            options.program = argv + i + 1;
            break;
        }
        if (i + 1 >= argc)
            fail(flag + " needs a value");
        const char *value = argv[++i];
        if (flag == "--click") {
            Step step{Step::Click, 0, 0, {}};
            if (std::sscanf(value, "%d,%d", &step.x, &step.y) != 2)
                fail("--click takes X,Y");
            options.setup.push_back(step);
        } else if (flag == "--key") {
            options.setup.push_back(Step{Step::Key, 0, 0, value});
        } else if (flag == "--area") {
            int x, y, w, h;
            if (std::sscanf(value, "%d,%d,%d,%d", &x, &y, &w, &h) != 4)
                fail("--area takes X,Y,W,H");
            options.area = XRectangle{short(x), short(y), static_cast<unsigned short>(w), static_cast<unsigned short>(h)};
        } else if (flag == "--before") {
            options.before = value;
        } else if (flag == "--press") {
            options.press = value;
        } else if (flag == "--after") {
            options.after = value;
        } else {
            fail("unknown option " + flag);
        }
    }
    if (!options.program || !*options.program || options.press.empty() || options.presses <= 0)
        fail("needs PRESSES, --press and a program after --");
    return options;
}

// The board: a pseudo-terminal whose device is linked at `link`; the program under test sets
// the line mode when it opens the device, as on a serial port.
int openBoard(const std::string &link) {
    const int master = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0)
        fail("no pseudo-terminal");
    const char *device = ptsname(master);
    unlink(link.c_str());
    if (!device || symlink(device, link.c_str()) != 0)
        fail("cannot link " + link);
    return master;
}

class Session {
public:
    Session(Display *display, int board, std::optional<XRectangle> area)
        : display_(display), board_(board), area_(area) {
        int error;
        if (!XDamageQueryExtension(display_, &damageEvent_, &error))
            fail("the X server has no DAMAGE extension");
        int major, minor;
        if (!XTestQueryExtension(display_, &error, &error, &major, &minor))
            fail("the X server has no XTEST extension");
    }

    void watch(Window window) {
        window_ = window;
        XDamageCreate(display_, window_, XDamageReportRawRectangles);
        XSync(display_, False);
    }

    // Echoes every byte from the program and notes X events until `deadline`, or until the
    // first paint after an echo when `untilPaint`. Returns the time of that paint.
    std::optional<Clock::time_point> serve(Clock::time_point deadline, bool untilPaint) {
        pollfd fds[2] = {{board_, POLLIN, 0}, {ConnectionNumber(display_), POLLIN, 0}};
        for (;;) {
            if (const auto painted = takeEvents(); painted && untilPaint)
                return painted;
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0)
                return std::nullopt;
            if (poll(fds, 2, int(left)) < 0)
                fail("poll failed");
            if (!(fds[0].revents & POLLIN))
                continue;
            // What the server sent before the echo went out is no paint of the echo.
            if (const auto painted = takeEvents(); painted && untilPaint)
                return painted;
            echo();
        }
    }

    void clearEcho() { echoed_.reset(); }
    std::optional<Clock::time_point> echoed() const { return echoed_; }

private:
    void echo() {
        char bytes[256];
        const ssize_t n = read(board_, bytes, sizeof bytes);
        if (n <= 0)
            return;
        if (write(board_, bytes, size_t(n)) != n)
            fail("the echo did not go out whole");
        if (!echoed_)
            echoed_ = Clock::now();
    }

    std::optional<Clock::time_point> takeEvents() {
        std::optional<Clock::time_point> painted;
        while (XPending(display_)) {
            XEvent event;
            XNextEvent(display_, &event);
            if (event.type != damageEvent_ + XDamageNotify || !echoed_ || painted)
                continue;
            const auto &damage = reinterpret_cast<const XDamageNotifyEvent &>(event);
            if (damage.drawable == window_ && inArea(damage.area))
                painted = Clock::now();
        }
        return painted;
    }

    bool inArea(const XRectangle &r) const {
        if (!area_)
            return true;
        const XRectangle &a = *area_;
        return r.x < a.x + a.width && a.x < r.x + r.width && r.y < a.y + a.height && a.y < r.y + r.height;
    }

    Display *display_;
    int board_;
    std::optional<XRectangle> area_;
    int damageEvent_ = 0;
    Window window_ = 0;
    std::optional<Clock::time_point> echoed_;
};

// The first viewable window the window manager lists for `pid`.
Window windowOf(Display *display, pid_t pid) {
    const Atom clientList = XInternAtom(display, "_NET_CLIENT_LIST", False);
    const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", False);
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char *data = nullptr;
    Window found = 0;
    if (XGetWindowProperty(display, DefaultRootWindow(display), clientList, 0, 1024, False, XA_WINDOW, &type, &format,
                           &count, &after, &data) == Success && data) {
        const auto *windows = reinterpret_cast<const Window *>(data);
        for (unsigned long i = 0; i < count && !found; ++i) {
            unsigned char *owner = nullptr;
            unsigned long n;
            XWindowAttributes attributes;
            if (XGetWindowProperty(display, windows[i], pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &n, &after,
                                   &owner) == Success && owner && n == 1 &&
                pid_t(*reinterpret_cast<const unsigned long *>(owner)) == pid &&
                XGetWindowAttributes(display, windows[i], &attributes) && attributes.map_state == IsViewable)
                found = windows[i];
            if (owner)
                XFree(owner);
        }
        XFree(data);
    }
    return found;
}

void typeKey(Display *display, const std::string &name) {
    // "alt+o": modifiers held around the last key.
    std::vector<KeyCode> codes;
    for (size_t start = 0;;) {
        const size_t plus = name.find('+', start);
        std::string part = name.substr(start, plus == std::string::npos ? std::string::npos : plus - start);
        if (part == "alt")
            part = "Alt_L";
        else if (part == "ctrl")
            part = "Control_L";
        const KeySym sym = XStringToKeysym(part.c_str());
        const KeyCode code = sym == NoSymbol ? 0 : XKeysymToKeycode(display, sym);
        if (!code)
            fail("no key " + part);
        codes.push_back(code);
        if (plus == std::string::npos)
            break;
        start = plus + 1;
    }
    for (KeyCode code : codes)
        XTestFakeKeyEvent(display, code, True, 0);
    for (auto code = codes.rbegin(); code != codes.rend(); ++code)
        XTestFakeKeyEvent(display, *code, False, 0);
    XFlush(display);
}

void click(Display *display, Window window, int x, int y) {
    int rootX, rootY;
    Window child;
    XTranslateCoordinates(display, window, DefaultRootWindow(display), x, y, &rootX, &rootY, &child);
    XTestFakeMotionEvent(display, -1, rootX, rootY, 0);
    XTestFakeButtonEvent(display, 1, True, 0);
    XTestFakeButtonEvent(display, 1, False, 0);
    XFlush(display);
}
} // namespace

int main(int argc, char **argv) {
    const Options options = parse(argc, argv);
    Display *display = XOpenDisplay(nullptr);
    if (!display)
        fail("no X server");
    const int board = openBoard(options.link);
    Session session(display, board, options.area);

    const pid_t child = fork();
    if (child == 0) {
        close(board);
        execvp(options.program[0], options.program);
        _exit(127);
    }
    const auto finish = [&](int code) {
        kill(child, SIGTERM);
        waitpid(child, nullptr, 0);
        unlink(options.link.c_str());
        XCloseDisplay(display);
        return code;
    };

    Window window = 0;
    for (const auto end = Clock::now() + std::chrono::seconds(30); !window && Clock::now() < end;) {
        session.serve(Clock::now() + std::chrono::milliseconds(20), false);
        window = windowOf(display, child);
    }
    if (!window) {
        std::fprintf(stderr, "echo-latency: %s showed no window\n", options.program[0]);
        return finish(1);
    }
    session.watch(window);
    const auto settle = [&](int ms) { session.serve(Clock::now() + std::chrono::milliseconds(ms), false); };
    settle(500);
    for (const Step &step : options.setup) {
        if (step.kind == Step::Click)
            click(display, window, step.x, step.y);
        else
            typeKey(display, step.key);
        settle(300);
    }

    // The first echo tells that the port is open; it is not counted.
    const auto sample = [&]() -> std::optional<std::pair<double, double>> {
        if (!options.before.empty()) {
            typeKey(display, options.before);
            settle(40);
        }
        session.clearEcho();
        const auto pressed = Clock::now();
        typeKey(display, options.press);
        const auto painted = session.serve(pressed + std::chrono::seconds(2), true);
        const auto echoed = session.echoed();
        if (!options.after.empty()) {
            typeKey(display, options.after);
            settle(40);
        }
        settle(40); // quiet between presses, as a person types
        if (!painted || !echoed)
            return std::nullopt;
        return std::make_pair(msBetween(pressed, *echoed), msBetween(pressed, *painted));
    };
    if (!sample()) {
        std::fprintf(stderr, "echo-latency: %s never echoed a key (port not opened?)\n", options.program[0]);
        return finish(1);
    }
    int missed = 0;
    for (int i = 0; i < options.presses; ++i) {
        if (const auto figures = sample())
            std::printf("%.3f %.3f\n", figures->first, figures->second);
        else
            ++missed;
    }
    if (missed)
        std::fprintf(stderr, "echo-latency: %d of %d presses showed no echo within 2 s\n", missed, options.presses);
    return finish(missed ? 1 : 0);
}
