// Audio.cpp - the engine's sound calls: loading effect slots, playing them
// with pitch, volume and pan, and starting, feeding and shaping the music
// stream. Everything device-related is done by the platform layer.
#include <cstdarg>
#include <cstdio>

#include "ZOLTCore.h"
#include "ZOLTSys.h"

//------------------------------------------------------------------------
// [SECTION] Helpers
//------------------------------------------------------------------------
// Clamps v to lo..hi; NaN becomes lo.
static float ClampF(float v, float lo, float hi) {
    if (!(v >= lo)) return lo;
    return v > hi ? hi : v;
}

// True when the last four characters of name are exactly one of the three
// spellings given (".ogg", ".Ogg", ".OGG" and the like).
static bool EndsWithOneOf(const std::string& name, const char* a, const char* b, const char* c) {
    if (name.size() < 4) return false;
    std::string tail = name.substr(name.size() - 4);
    return tail == a || tail == b || tail == c;
}

// Formats a path of any length (the home folder alone may be 4 KB).
__attribute__((format(printf, 1, 2))) static std::string PathF(const char* format, ...) {
    va_list ap;
    va_start(ap, format);
    int n = vsnprintf(nullptr, 0, format, ap);
    va_end(ap);
    if (n < 0) return std::string();
    std::string out((size_t)n + 1, '\0');
    va_start(ap, format);
    vsnprintf(&out[0], out.size(), format, ap);
    va_end(ap);
    out.resize((size_t)n);
    return out;
}

static std::string ForwardSlashes(std::string name) {
    for (char& ch : name) {
        if (ch == '\\') ch = '/';
    }
    return name;
}

//------------------------------------------------------------------------
// [SECTION] Sound effects
//------------------------------------------------------------------------
// Loads Data/<game>/audio/<slot as two digits>.wav into the slot.
void ZOLTCore::LoadSFX(int slot) {
    ASys.Debuglog(ASys.fstrSys("Load SFX   : %i", slot));
    std::string path = PathF("%s/Data/%i/audio/%02i.wav", home, GameNum, slot);
    ASys.GetWAV(slot, path.c_str());
}

// Loads Data/<game>/audio/<name> into the slot; ".wav" is added unless the
// name already ends in it.
void ZOLTCore::LoadSFX(int slot, std::string name) {
    ASys.Debuglog(ASys.fstrSys("Load Wave %s to %i", name.c_str(), slot));
    name = ForwardSlashes(name);
    std::string path = EndsWithOneOf(name, ".wav", ".Wav", ".WAV") ? PathF("%s/Data/%i/audio/%s", home, GameNum, name.c_str())
                                                                    : PathF("%s/Data/%i/audio/%s.wav", home, GameNum, name.c_str());
    ASys.GetWAV(slot, path.c_str());
}

// Plays the slot at a random pitch between 0.8 and 1.2, at the effect volume.
void ZOLTCore::PlaySFX(int slot) { ASys.PlayWAV(slot, tRnd(0.8f, 1.2f), SFXVol, 0, 0); }

void ZOLTCore::PlaySFX(int slot, float pitch) { ASys.PlayWAV(slot, pitch, SFXVol, 0, 0); }

void ZOLTCore::PlaySFX(int slot, float pitch, float volume) { ASys.PlayWAV(slot, pitch, SFXVol * volume, 0, 0); }

// Pan -1 is the left, 1 the right.
void ZOLTCore::PlaySFX(int slot, float pitch, float volume, float pan) {
    ASys.PlayWAV(slot, pitch, SFXVol * volume, pan, 0);
}

// Loop 1 repeats the sound until its source is taken by a later sound.
void ZOLTCore::PlaySFX(int slot, float pitch, float volume, float pan, int loop) {
    ASys.PlayWAV(slot, pitch, SFXVol * volume, pan, loop);
}

//------------------------------------------------------------------------
// [SECTION] Music
//------------------------------------------------------------------------
void ZOLTCore::PlayMusic(std::string name) { PlayMusic(name, 1); }

// Streams Data/<game>/audio/<name> as Ogg Vorbis or WAV, whichever the
// file's first bytes say it is (an .oga file is Ogg too).
void ZOLTCore::PlayMusic(std::string name, int loop) {
    name = ForwardSlashes(name);
    std::string path = PathF("%s/Data/%i/audio/%s", home, GameNum, name.c_str());
    ASys.PlayMusic_Sys(path.c_str(), loop);
}

void ZOLTCore::StopMusic() { ASys.StopMusicSys(); }

// Keeps the stream fed; called on every pass of the main loop.
void ZOLTCore::MusicHandler() {
    ASys.MusicVolB = MusicVol;
    if (ASys.MusicPlaying > 0) ASys.HandleMusicSys();
}

// The three music settings take effect at the next handler call; a new
// stream resets them to pitch 1, volume 1, pan 0.
void ZOLTCore::MusicPitch(float p) { ASys.MusicSet[1] = ClampF(p, 0.25f, 4); }

void ZOLTCore::MusicVolume(float v) { ASys.MusicSet[2] = ClampF(v, 0, 1); }

void ZOLTCore::MusicPan(float p) { ASys.MusicSet[3] = ClampF(p, -1, 1); }
