// bench_core - throughput of the engine services the game leans on every
// tick: draw-list appends, text layout, formatting, splitting, random
// draws and the scrambler. Prints one line per figure.
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

#include "ZOLTCore.h"
#include "ZOLTSys.h"

namespace {

using Clock = std::chrono::steady_clock;

// Runs body(reps) repeatedly for about a quarter second; prints and
// returns operations per second.
template <class F>
double Measure(const char* name, long opsPerCall, F body) {
    long calls = 0;
    auto start = Clock::now();
    double secs = 0;
    // The body runs at least once, and the loop ends only once a quarter second has passed, so
    // neither divisor below can be zero. The clock is read after every call and its cost is
    // counted, which is why the cheap operations below are batched by the thousand.
    do {
        body();
        calls++;
        secs = std::chrono::duration<double>(Clock::now() - start).count();
    } while (secs < 0.25);
    // opsPerCall has to match the work one body does: 500 calls of 1000 operations in 0.25 s give
    // 2,000,000 per second, or 500 ns each.
    double rate = (double)calls * opsPerCall / secs;
    printf("%-34s %14.0f per second  (%.1f ns each)\n", name, rate, 1e9 / rate);
    return rate;
}

// Writes to a volatile count as side effects, so the compiler can't drop a benchmark body whose
// result ends up here.
volatile float gSink;

}  // namespace

int main() {
    auto core = std::make_unique<ZOLTCore>();
    core->GameNum = 11;
    core->SetKeyword("Benchmark keyword of sixty characters made of ten words 12");
    core->ResetDraw();
    // Gives slot 3 a frame count with no image loaded here; the font and the DrawImg figure both
    // use this slot.
    iFrames[3] = 96;
    core->SetFont(3);

#ifdef __OPTIMIZE__
    // GCC and Clang define __OPTIMIZE__ only when optimisation is on.
    puts("Engine services (optimised build)");
#else
    puts("Engine services (unoptimised build: figures are not representative)");
#endif

    Measure("draw list: full list of Rect", kDrawListRecords, [&] {
        // Rewinds the list, so each call fills it from the start instead of adding to the last
        // call's records.
        ASys.DrawTo = 0;
        for (int i = 0; i < kDrawListRecords; i++) core->Rect((float)(i % 800), (float)(i % 600), 8, 8);
    });
    Measure("draw list: full list of DrawImg", kDrawListRecords, [&] {
        ASys.DrawTo = 0;
        // The mask cycles through frames 0 to 63, below the 96 set for the slot.
        for (int i = 0; i < kDrawListRecords; i++) core->DrawImg(3, (float)(i % 800), (float)(i % 600), i & 63);
    });
    Measure("draw list: Line", 1000, [&] {
        ASys.DrawTo = 0;
        for (int i = 0; i < 1000; i++) core->Line(0, 0, (float)i, 100);
    });
    Measure("text: 40-character line (chars)", 40, [&] {
        ASys.DrawTo = 0;
        core->Text(400, 300, "Score 001234   Best 045600   Speed Fast", 1);
    });
    Measure("text: StringWidth of 40 chars", 1, [&] { gSink = core->StringWidth("Score 001234   Best 045600   Speed Fast"); });
    Measure("fstr: \"%s %05d %.2f\"", 1, [&] { gSink = (float)core->fstr("%s %05d %.2f", "Score", 1234, 3.25)[0]; });
    const std::string reply = "Alice{12000{2{Bob{11000{2{Carol{9000{2{Dave{8000{2{Eve{7000{2";
    Measure("Split: field 7 of 15", 1, [&] { gSink = (float)core->Split(reply, '{', 7).size(); });
    Measure("PackRuns + UnpackRuns, 200 chars", 1, [&] {
        // Static, so only the first call pays for building it: 60 + 80 + 6 + 54 = 200 characters,
        // long runs around a stretch with no equal neighbours.
        static const std::string text = std::string(60, 'a') + std::string(80, 'b') + "xyzxyz" + std::string(54, 'c');
        gSink = (float)core->UnpackRuns(core->PackRuns(text)).size();
    });
    // Seeded outside the timed body, so the cost of seeding stays out of the figure.
    core->SeedRnd(12345);
    Measure("Rnd (seeded)", 1000, [&] {
        float s = 0;
        // Summing makes every draw count towards the value stored, not just the last one.
        for (int i = 0; i < 1000; i++) s += core->Rnd(0, 1);
        gSink = s;
    });
    Measure("Rand(1, 6)", 1000, [&] {
        int s = 0;
        for (int i = 0; i < 1000; i++) s += core->Rand(1, 6);
        gSink = (float)s;
    });
    Measure("tRnd (clock-mixed)", 1000, [&] {
        float s = 0;
        for (int i = 0; i < 1000; i++) s += core->tRnd(1);
        gSink = s;
    });
    Measure("Collide_Rect_Rect", 1000, [&] {
        int s = 0;
        // The first box moves from 0 to 999 past one fixed at 500, so the inputs vary from test to
        // test.
        for (int i = 0; i < 1000; i++) s += core->Collide_Rect_Rect((float)i, 0, 10, 10, 500, 0, 10, 10);
        gSink = (float)s;
    });
    const std::string record = "PLAYERNAME{123456{2{05/03/2027{11{PLAYERNAMEPLAYERNAME{";
    Measure("ScrambleTxt, 56 chars", 1, [&] { gSink = (float)core->ScrambleTxt(record)[0]; });
    return 0;
}
