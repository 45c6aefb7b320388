// online_prime - gives a game folder a player with an online name, saved
// the game's own way, for the end-to-end score exchange test.
// usage: online_prime <game folder> <name, up to 12 letters>
#include <cstdio>
#include <string>

#include "MyGame.h"

int main(int argc, char** argv) {
    if (argc < 3) {
        fprintf(stderr, "usage: online_prime <game folder> <name>\n");
        return 2;
    }
    MyGame& g = ThisGame;
    snprintf(g.home, sizeof g.home, "%s", argv[1]);
    snprintf(g.GameTitle, sizeof g.GameTitle, "Quillhop");
    g.GameNum = kGameNumber;
    g.GameVersion = 1;
    g.TableCount = 3;
    for (int i = 0; i < 200; i++) g.Settings[i] = 0;
    g.Settings[0] = 7;
    g.Settings[1] = 7;
    g.Settings[10] = 1;
    g.Settings[101] = 2;
    g.KeyDefaults();
    g.Load();  // no server config is read here, so nothing is sent
    std::string name = argv[2];
    for (int i = 50; i < 56; i++) g.Settings[i] = 0;
    for (int k = 0; k < 12 && k < (int)name.size(); k++)
        g.Settings[50 + k / 2] |= (g.Int64(name[k]) & 63) << (k % 2 ? 8 : 0);
    g.Save();
    while (g.SaveStage > 0) g.SaveBit();
    printf("name=%s\n", g.ShowName().c_str());
    return 0;
}
