// Audio.cpp - placeholder bodies until this area is written.
#include "ZOLTSys.h"

void ZOLTSys::InitAudio() { }
void ZOLTSys::CloseAudio() { }
void ZOLTSys::GetWAV(int, const char*) { }
void ZOLTSys::PlayWAV(int, float, float, float, int) { }
void ZOLTSys::PlayMusic_Ogg_Sys(const char*, int) { }
void ZOLTSys::PlayMusic_Wav_Sys(const char*, int) { }
void ZOLTSys::StopMusicSys() { }
void ZOLTSys::HandleMusicSys() { }
