// front_scorecheck - reads the settings and score files of a game folder
// with the game's own loader and prints what they hold, for the
// end-to-end play-through: "plays=N speed=S best=a,b,c,d,e last=a,b,c,d,e".
// With --prime it first fills every speed's tables with known scores
// (best 50,40,30,20,10; last 11,12,13,14,15) and saves them the game's way,
// so that a round played afterwards shows as a shift of the last five.
#include <cstdio>
#include <string>

#include "MyGame.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        fprintf(stderr, "usage: front_scorecheck <game folder>\n");
        return 2;
    }
    MyGame& g = ThisGame;
    snprintf(g.home, sizeof g.home, "%s", argv[1]);
    snprintf(g.GameTitle, sizeof g.GameTitle, "Quillhop");
    g.GameNum = kGameNumber;
    g.TableCount = 3;
    for (int i = 0; i < 200; i++) g.Settings[i] = 0;
    g.Settings[101] = 2;
    g.KeyDefaults();
    g.Load();
    if (argc > 2 && std::string(argv[2]) == "--prime") {
        const int best[5] = {50, 40, 30, 20, 10}, last[5] = {11, 12, 13, 14, 15};
        for (int speed = 1; speed <= 3; speed++)
            for (int k = 0; k < 5; k++) {
                g.ScoreTable[speed * 20 + k] = best[k];
                g.ScoreTable[speed * 20 + 5 + k] = last[k];
            }
        g.Save();
        while (g.SaveStage > 0) g.SaveBit();
    }
    int s = g.SpeedChoice;
    std::string best, last;
    for (int k = 0; k < 5; k++) {
        best += (k ? "," : "") + std::to_string(g.ScoreTable[s * 20 + k]);
        last += (k ? "," : "") + std::to_string(g.ScoreTable[s * 20 + 5 + k]);
    }
    printf("plays=%d speed=%d best=%s last=%s\n", g.Settings[100], s, best.c_str(), last.c_str());
    return 0;
}
