// Loader.cpp - the staged asset loader: one stage per update behind an
// animated loading screen, so the window keeps drawing while assets load.
//
// Notes: loading always takes 66 updates, whatever is missing; the idle
// stages are the pauses that let the logo animation play.
#include "MyGame.h"

//------------------------------------------------------------------------
// [SECTION] Loader
//------------------------------------------------------------------------
// Runs stage LoadTo, advances, draws the loading screen, and ends loading
// on the first idle stage after stage 60.
void MyGame::Loader() {
    bool working = true;
    switch (LoadTo) {
    case 1: LoadFont(51, "entplain"); break;
    case 2: LoadImg(60, "ZOLTLogo", 32); break;
    case 3: LoadSFX(95); break;
    case 4: PlaySFX(95, 1); break;
    case 43: LoadImgFull(50, "icons", 64); break;
    case 44: LoadImg(55, "particles", 32); break;
    case 45: LoadSFX(1); break;
    case 46: LoadImgFull(52, "options", 32); break;
    case 47: LoadSFX(99); break;
    case 48: LoadSFX(98); break;
    case 49: LoadImg(53, "menu_back", 512); break;
    case 50: LoadSFX(7); break;
    case 51: LoadImg(54, "logo", 1024); break;
    case 52: CreateBuffer(56, 1024); break;
    case 53: MakePlatBG(); break;
    case 60: LoadImgFull(0, "gfx", 32); break;
    case 61: case 62: case 63: case 64: case 65: LoadSFX(LoadTo - 59); break;
    default: working = false; break;
    }
    LoadTo += 1;
    LoadingScreen();
    if (LoadTo - 40 > 20 && !working) {
        LoadTo = 0;
        ReleaseImg(60);   // the logo sheet serves only this loading screen
    }
}

// Gradient, the logo assembling from 25 x 25 cells in diagonal waves, and
// a fading "Loading..." line.
void MyGame::LoadingScreen() {
    int t = LoadTo;
    CLS(40, 0, 80);
    CLSGradient(40, 0, 80, 1, 80, 0, 40, 1);
    ResetDraw();
    ResetDraw();
    if (t > 5) {
        for (int q = 0; q < 25; q++) {
            for (int r = 0; r < 25; r++) {
                int n = 25 * q + r;
                float angle = (float)(6 * t - r - q);
                float v = Sin(angle);
                if (v < 0.5f) v = 0;
                if (angle > 135) v = 0.5f;
                if (v < 0.5f) continue;
                float x = ScreenW / 2 - 200 + 16 * r;
                float y = ScreenH / 2 - 400 * v + 16 * q;
                SetSize(v);
                DrawImg(60, x, y, n);
            }
        }
    }
    SetBlend(1);
    ResetDraw();
    Alpha(1.5f - t / 60.0f);
    Text(ScreenW / 2, ScreenH - 32, "Loading...", 1);
}
