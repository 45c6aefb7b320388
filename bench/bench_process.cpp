// bench_process - whole-program figures of the real game binary: start-up
// time to the first update, CPU share of one core while the title screen
// idles, and peak resident memory on the title and after one round, played
// by pressing keys with xdotool (start, Normal speed, then walking left
// into the gate until the round ends and its scores are saved).
//
// Usage: bench_process <path/to/quillhop> [idle-seconds]
// Needs DISPLAY (run under xvfb-run -a) and xdotool. The game runs from a
// temporary copy of its folder so no settings or scores of the build are
// touched.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

using Clock = std::chrono::steady_clock;

static double Seconds(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double>(b - a).count();
}

// utime + stime of a process in clock ticks.
static long long CpuTicks(pid_t pid) {
    std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
    std::string s((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    size_t close = s.rfind(')');
    if (close == std::string::npos) return -1;
    std::istringstream in(s.substr(close + 2));
    std::string field;
    long long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && in >> field; i++) {
        if (i == 14) utime = atoll(field.c_str());
        if (i == 15) stime = atoll(field.c_str());
    }
    return utime + stime;
}

// A line of /proc/<pid>/status in kB, e.g. "VmHWM".
static long StatusKb(pid_t pid, const char* key) {
    std::ifstream f("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(f, line))
        if (line.rfind(key, 0) == 0) return atol(line.c_str() + strlen(key) + 1);
    return -1;
}

// Newest modification time of the score files (Save_*.sav) in dir.
static long long ScoreStamp(const std::string& dir) {
    long long newest = 0;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d)) {
            std::string n = e->d_name;
            if (n.rfind("Save_", 0) != 0) continue;
            struct stat st{};
            if (stat((dir + "/" + n).c_str(), &st) == 0)
                newest = std::max(newest, (long long)st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec);
        }
        closedir(d);
    }
    return newest;
}

static int Xdo(const std::string& args) { return system(("xdotool " + args + " >/dev/null 2>&1").c_str()); }

// Holds a key long enough for a loaded machine's 16 ms poll to see it.
static void Hold(const char* key) {
    Xdo(std::string("keydown ") + key + " sleep 0.25 keyup " + key);
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
}

int main(int argc, char** argv) {
    if (argc < 2 || !getenv("DISPLAY")) {
        fprintf(stderr, "usage: DISPLAY=... bench_process <quillhop binary> [idle-seconds]\n");
        return 2;
    }
    double idleSeconds = argc > 2 ? atof(argv[2]) : 5.0;
    std::string bin = argv[1];
    std::string dir = bin.substr(0, bin.rfind('/'));

    char tmpl[] = "/tmp/qh-bench-XXXXXX";
    if (!mkdtemp(tmpl)) return 1;
    std::string work = tmpl;
    std::string cmd = "cp -r '" + dir + "/Data' '" + bin + "' '" + work + "/'";
    if (system(cmd.c_str()) != 0) return 1;

    int out[2];
    if (pipe(out) != 0) return 1;
    auto start = Clock::now();
    pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], 1);
        close(out[0]);
        setenv("ALSOFT_DRIVERS", "null", 1);
        std::string exe = work + "/quillhop";
        execl(exe.c_str(), exe.c_str(), (char*)nullptr);
        _exit(127);
    }
    close(out[1]);

    // The first loader stage logs the font load: the first update ran and
    // the first frame was handed over.
    FILE* log = fdopen(out[0], "r");
    char line[4096];
    double firstFrame = -1, loaded = -1;
    while (fgets(line, sizeof line, log)) {
        if (firstFrame < 0 && strstr(line, "Load Font")) firstFrame = Seconds(start, Clock::now());
        if (strstr(line, "gfx")) {
            loaded = Seconds(start, Clock::now());
            break;
        }
    }
    // Keep draining the log in the background so the game never blocks.
    std::thread drain([log] {
        char buf[4096];
        while (fgets(buf, sizeof buf, log)) {
        }
    });

    std::this_thread::sleep_for(std::chrono::seconds(2));  // loader finishes, title idles
    long long t0 = CpuTicks(pid);
    auto w0 = Clock::now();
    std::this_thread::sleep_for(std::chrono::duration<double>(idleSeconds));
    long long t1 = CpuTicks(pid);
    auto w1 = Clock::now();
    long hwm = StatusKb(pid, "VmHWM");
    double share = (double)(t1 - t0) / sysconf(_SC_CLK_TCK) / Seconds(w0, w1) * 100.0;

    // One round: start, Normal speed, walk left into the gate; the round
    // is over once the return to the menu has saved the score file.
    long long stamp = ScoreStamp(work);
    Xdo("search --name '^Quillhop$' windowfocus --sync");
    Hold("Return");
    Hold("Return");
    Xdo("keydown Left");
    auto roundStart = Clock::now();
    bool roundOver = false;
    while (Seconds(roundStart, Clock::now()) < 120) {
        if (ScoreStamp(work) != stamp) {
            roundOver = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    Xdo("keyup Left");
    std::this_thread::sleep_for(std::chrono::seconds(1));
    long hwmRound = StatusKb(pid, "VmHWM");

    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    drain.join();
    fclose(log);
    system(("rm -rf '" + work + "'").c_str());

    printf("start-up to first update     : %8.1f ms\n", firstFrame * 1000);
    printf("start-up to main sheet loaded: %8.1f ms\n", loaded * 1000);
    printf("title screen idle CPU        : %8.1f %% of one core (over %.1f s)\n", share, idleSeconds);
    printf("peak resident memory, title  : %8.1f MiB\n", hwm / 1024.0);
    if (roundOver)
        printf("peak resident memory, round  : %8.1f MiB (after one round and its save)\n", hwmRound / 1024.0);
    else
        printf("peak resident memory, round  : no round ended within 120 s (is xdotool installed?)\n");
    return 0;
}
