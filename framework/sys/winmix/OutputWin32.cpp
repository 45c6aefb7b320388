// OutputWin32.cpp - winmix's frames to the speakers: WASAPI in shared mode
// (event-driven, 20 ms buffer), or WinMM's waveOut when WASAPI cannot
// start (four 10 ms blocks). One thread does all of it: it opens the
// output, tells the caller whether that worked, then feeds it until told
// to stop. QH_AUDIO_OUTPUT=waveout skips WASAPI.
#include <windows.h>
#include <audioclient.h>
#include <mmdeviceapi.h>
#include <mmreg.h>
#include <mmsystem.h>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "Mixer.h"
#include "Output.h"
#include "ZOLTSys.h"

namespace {

// The class and interface ids that CoCreateInstance, Activate and GetService take in RunWasapi are
// defined here as constants. The last one is compared with the SubFormat of an extensible mix
// format to recognise float samples.
const CLSID kEnumeratorClass = {0xBCDE0395, 0xE52F, 0x467C, {0x8E, 0x3D, 0xC4, 0x57, 0x92, 0x91, 0x69, 0x2E}};
const IID kEnumeratorIid = {0xA95664D2, 0x9614, 0x4F35, {0xA7, 0x46, 0xDE, 0x8D, 0xB6, 0x36, 0x17, 0xE6}};
const IID kClientIid = {0x1CB9AD4C, 0xDBFA, 0x4C32, {0xB1, 0x78, 0xC2, 0xF5, 0x68, 0xA7, 0x03, 0xB2}};
const IID kRenderIid = {0xF294ACFC, 0x3146, 0x4483, {0xA7, 0xBF, 0xAD, 0xDC, 0xA7, 0xC2, 0x60, 0xE2}};
const GUID kFloatFormat = {0x00000003, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};

constexpr REFERENCE_TIME kWasapiBuffer = 200000;   // 20 ms in 100 ns units
constexpr int kWaveRate = 44100;
constexpr int kWaveBlocks = 4;
// 44100 / 100 gives 441 frames a block, so the four blocks hold 40 ms of sound between them.
constexpr int kWaveBlockFrames = kWaveRate / 100;   // 10 ms

// The state shared by the caller's thread and the feeding thread. lock guards started, ok and why,
// which carry the start result back to the caller; stop is atomic because the feeding loops read
// it without the lock.
struct Runner {
    std::thread thread;
    std::mutex lock;
    std::condition_variable told;
    bool started = false, ok = false;
    std::string why;
    std::atomic<bool> stop{false};
    HANDLE wake = nullptr;   // stop wakes the feeding wait
} R;

// Runs on the feeding thread and releases StartOutput from its wait. On success it is called
// before the feeding loop begins, so the caller does not wait for playback to end.
void Report(bool ok, const std::string& why) {
    std::lock_guard<std::mutex> hold(R.lock);
    R.started = true;
    R.ok = ok;
    R.why = why;
    R.told.notify_all();
}

// Accepts a null pointer, so the clean-up in RunWasapi can drop every interface however far the
// set-up got.
template <typename T>
void Drop(T*& p) {
    if (p) p->Release();
    p = nullptr;
}

// Output channels beyond two get silence; mono gets the mean.
void Spread(const float* stereo, int frames, int channels, float* out) {
    // Each output frame begins at i * channels: with 6 channels, frame 1 fills out[6] to out[11],
    // the last four with zero. A mono frame of 0.5 and 0.1 becomes 0.3.
    for (int i = 0; i < frames; i++) {
        float l = stereo[2 * i], r = stereo[2 * i + 1];
        if (channels == 1) {
            out[i] = (l + r) * 0.5f;
            continue;
        }
        out[i * channels] = l;
        out[i * channels + 1] = r;
        for (int c = 2; c < channels; c++) out[i * channels + c] = 0;
    }
}

//------------------------------------------------------------------------
// [SECTION] WASAPI
//------------------------------------------------------------------------
bool RunWasapi(std::string& why) {
    IMMDeviceEnumerator* devices = nullptr;
    IMMDevice* device = nullptr;
    IAudioClient* client = nullptr;
    IAudioRenderClient* render = nullptr;
    WAVEFORMATEX* mix = nullptr;
    HANDLE ready = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    bool ran = false;
    // From here hr keeps the first failure and every later step is skipped, so the code in the
    // error text belongs to the step that failed.
    HRESULT hr = CoCreateInstance(kEnumeratorClass, nullptr, CLSCTX_ALL, kEnumeratorIid, (void**)&devices);
    if (SUCCEEDED(hr)) hr = devices->GetDefaultAudioEndpoint(eRender, eConsole, &device);
    if (SUCCEEDED(hr)) hr = device->Activate(kClientIid, CLSCTX_ALL, nullptr, (void**)&client);
    if (SUCCEEDED(hr)) hr = client->GetMixFormat(&mix);
    bool isFloat = false, is16 = false;
    if (SUCCEEDED(hr)) {
        const WAVEFORMATEXTENSIBLE* ext = reinterpret_cast<const WAVEFORMATEXTENSIBLE*>(mix);
        // SubFormat lies in the 22 extra bytes that follow the basic WAVEFORMATEX, so cbSize is
        // checked before it is read.
        bool extensible = mix->wFormatTag == WAVE_FORMAT_EXTENSIBLE && mix->cbSize >= 22;
        isFloat = (mix->wFormatTag == WAVE_FORMAT_IEEE_FLOAT ||
                   (extensible && memcmp(&ext->SubFormat, &kFloatFormat, sizeof(GUID)) == 0)) &&
                  mix->wBitsPerSample == 32;
        is16 = !isFloat && mix->wBitsPerSample == 16;
        // The mixer's output can be handed over only as 32-bit float or 16-bit integer; any other
        // sample size counts as a failed start.
        if (!isFloat && !is16) hr = E_FAIL;
    }
    if (SUCCEEDED(hr))
        hr = client->Initialize(AUDCLNT_SHAREMODE_SHARED, AUDCLNT_STREAMFLAGS_EVENTCALLBACK, kWasapiBuffer, 0, mix,
                                nullptr);
    // A client initialised with the event callback flag must have its event before Start, or Start
    // fails.
    if (SUCCEEDED(hr)) hr = client->SetEventHandle(ready);
    if (SUCCEEDED(hr)) hr = client->GetService(kRenderIid, (void**)&render);
    UINT32 size = 0;
    if (SUCCEEDED(hr)) hr = client->GetBufferSize(&size);
    if (SUCCEEDED(hr)) hr = client->Start();
    if (SUCCEEDED(hr)) {
        int rate = (int)mix->nSamplesPerSec, channels = mix->nChannels;
        Report(true, "WASAPI shared mode, " + std::to_string(rate) + " Hz");
        ran = true;
        std::vector<float> stereo, spread;
        HANDLE waits[2] = {ready, R.wake};
        while (!R.stop) {
            // Wakes when the device wants frames or StopOutput signals; the 200 ms limit makes the
            // loop look at stop and the padding again even if neither event comes.
            WaitForMultipleObjects(2, waits, FALSE, 200);
            UINT32 padding = 0;
            if (FAILED(client->GetCurrentPadding(&padding))) break;
            // Padding is what is still queued, so only the free part is filled: a 960-frame buffer
            // with 480 queued takes 480 frames, which are 960 stereo floats.
            UINT32 frames = size - padding;
            if (frames == 0) continue;
            BYTE* data = nullptr;
            if (FAILED(render->GetBuffer(frames, &data))) break;
            stereo.resize((size_t)frames * 2);
            spread.resize((size_t)frames * channels);
            winmix::Mix(stereo.data(), (int)frames, rate);
            Spread(stereo.data(), (int)frames, channels, spread.data());
            if (isFloat) memcpy(data, spread.data(), spread.size() * sizeof(float));
            else winmix::ToInt16(spread.data(), reinterpret_cast<int16_t*>(data), (int)spread.size());
            render->ReleaseBuffer(frames, 0);
        }
        client->Stop();
    } else {
        why = "WASAPI could not start (error 0x" + [](HRESULT h) {
            char b[16];
            snprintf(b, sizeof b, "%08lx", (unsigned long)h);
            return std::string(b);
        }(hr) + ")";
    }
    // GetMixFormat allocates the format with the COM task allocator, so it is freed here, after
    // its last use in the loop.
    if (mix) CoTaskMemFree(mix);
    Drop(render);
    Drop(client);
    Drop(device);
    Drop(devices);
    CloseHandle(ready);
    return ran;
}

//------------------------------------------------------------------------
// [SECTION] waveOut
//------------------------------------------------------------------------
bool RunWaveOut(std::string& why) {
    WAVEFORMATEX f{};
    f.wFormatTag = WAVE_FORMAT_PCM;
    f.nChannels = 2;
    f.nSamplesPerSec = kWaveRate;
    f.wBitsPerSample = 16;
    // Two channels of 2 bytes make 4 bytes a frame, hence 176400 bytes a second below.
    f.nBlockAlign = 4;
    f.nAvgBytesPerSec = kWaveRate * 4;
    HANDLE done = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    HWAVEOUT out = nullptr;
    MMRESULT r = waveOutOpen(&out, WAVE_MAPPER, &f, (DWORD_PTR)done, 0, CALLBACK_EVENT);
    if (r != MMSYSERR_NOERROR) {
        // Appends to the WASAPI reason if there is one, so the caller sees both failures joined by
        // a semicolon.
        why += (why.empty() ? "" : "; ") + std::string("waveOut could not open (error ") + std::to_string(r) + ")";
        CloseHandle(done);
        return false;
    }
    Report(true, "WinMM waveOut, 44100 Hz");
    std::vector<int16_t> blocks[kWaveBlocks];
    WAVEHDR headers[kWaveBlocks] = {};
    std::vector<float> stereo((size_t)kWaveBlockFrames * 2);
    for (int i = 0; i < kWaveBlocks; i++) {
        blocks[i].assign((size_t)kWaveBlockFrames * 2, 0);
        // The header keeps a raw pointer into the vector, so a block must keep its size while the
        // device is open; ToInt16 overwrites it in place.
        headers[i].lpData = reinterpret_cast<LPSTR>(blocks[i].data());
        headers[i].dwBufferLength = (DWORD)(blocks[i].size() * sizeof(int16_t));
        waveOutPrepareHeader(out, &headers[i], sizeof(WAVEHDR));
        // With every block marked done, the first pass of the loop below fills and queues all four
        // without waiting.
        headers[i].dwFlags |= WHDR_DONE;   // free to fill
    }
    HANDLE waits[2] = {done, R.wake};
    while (!R.stop) {
        bool wrote = false;
        for (int i = 0; i < kWaveBlocks && !R.stop; i++) {
            if (!(headers[i].dwFlags & WHDR_DONE)) continue;
            winmix::Mix(stereo.data(), kWaveBlockFrames, kWaveRate);
            winmix::ToInt16(stereo.data(), blocks[i].data(), (int)stereo.size());
            // Cleared before the write so the block is not refilled while queued; the driver sets
            // the flag again once it has played.
            headers[i].dwFlags &= ~WHDR_DONE;
            waveOutWrite(out, &headers[i], sizeof(WAVEHDR));
            wrote = true;
        }
        // Waits only after a pass that found no free block, since blocks may have finished while
        // others were being mixed.
        if (!wrote) WaitForMultipleObjects(2, waits, FALSE, 200);
    }
    // Reset takes back blocks still queued and marks them done; a header cannot be unprepared
    // while its block is queued.
    waveOutReset(out);
    for (int i = 0; i < kWaveBlocks; i++) waveOutUnprepareHeader(out, &headers[i], sizeof(WAVEHDR));
    waveOutClose(out);
    CloseHandle(done);
    return true;
}

// The thread's whole life: COM is initialised and closed on the same thread that uses it, and
// RunWasapi has released its interfaces before CoUninitialize.
void Feed() {
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    std::string why;
    const char* only = getenv("QH_AUDIO_OUTPUT");
    bool ran = false;
    if (!only || strcmp(only, "waveout") != 0) ran = RunWasapi(why);
    if (!ran && !R.stop) ran = RunWaveOut(why);
    // Each runner reports its own success, so failure is reported only when neither ran; without
    // it StartOutput would wait forever.
    if (!ran) Report(false, why);
    CoUninitialize();
}

}  // namespace

bool winmix::StartOutput(std::string& why) {
    // Ends an earlier run first, because assigning to a std::thread that is still joinable
    // terminates the program. It also means the fields below are reset with no feeding thread
    // alive.
    StopOutput();
    R.stop = false;
    R.started = false;
    R.wake = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    R.thread = std::thread(Feed);
    std::unique_lock<std::mutex> hold(R.lock);
    // Testing started covers a report that arrives before the wait begins.
    R.told.wait(hold, [] { return R.started; });
    why = R.why;
    bool ok = R.ok;
    hold.unlock();
    ASys.Debuglog(("Sound output: " + (ok ? why : "none: " + why)).c_str());
    // After a failed start the thread is finishing but still has to be joined and its event
    // closed.
    if (!ok) StopOutput();
    return ok;
}

void winmix::StopOutput() {
    // Makes the call harmless when nothing runs, as on the first StartOutput or a second stop.
    if (!R.thread.joinable()) return;
    // stop is set before the event, so a loop woken by it sees the flag. The handle is closed only
    // after the join, since the thread may be waiting on it until then.
    R.stop = true;
    SetEvent(R.wake);
    R.thread.join();
    CloseHandle(R.wake);
    R.wake = nullptr;
}
