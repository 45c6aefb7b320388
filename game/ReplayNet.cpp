// ReplayNet.cpp - rounds on the score service: the upload of a new best
// round after the score exchange, the download of an online round to
// watch, and the round files they read and write.
//
// Notes: the framework runs one request at a time, so the exchange goes
// first and a round's request waits for it (in a browser the exchange's
// reply comes some updates later). On the desktop each request blocks
// the update it starts in, as the exchange does. A refused or failed
// request writes one log line and changes nothing else.
#include <cerrno>
#include <cstring>
#include <string>

#include "MyGame.h"

namespace {

const char kReplayFolder[] = "Replays";
const char kPartSuffix[] = ".part";

}  // namespace

//------------------------------------------------------------------------
// [SECTION] Round files
//------------------------------------------------------------------------
int MyGame::ReadWholeFile(const std::string& name, int max, std::string& bytes) {
    bytes.clear();
    if (!FileExists(name) || !ReadFile(name)) return 0;
    for (;;) {
        int c = ReadByte();
        if (c < 0) break;
        if ((int)bytes.size() >= max) {
            CloseFile();
            bytes.clear();
            return -1;
        }
        bytes += (char)c;
    }
    CloseFile();
    return 1;
}

int MyGame::SaveWholeFile(const std::string& name, const std::string& bytes) {
    int made = MakeFolder(kReplayFolder);
    if (made != 0) return made;
    std::string part = name + kPartSuffix;
    if (!WriteFile(part)) return FileError() ? FileError() : -1;
    WriteBytes(const_cast<char*>(bytes.data()), (int)bytes.size());
    int closed = CloseFile();
    int rc = closed == 0 ? ReplaceFile(part, name, (long long)bytes.size()) : 1;
    if (rc == 0) return 0;
    int err = closed ? closed : (rc == 2 ? FileError() : -1);
    RemoveFile(part);
    return err ? err : -1;
}

std::string MyGame::ReplayBytesProblem(const std::string& bytes) {
    if (bytes.empty()) return "empty";
    if ((int)bytes.size() > kReplayNetMax) return "larger than " + std::to_string(kReplayNetMax) + " bytes";
    if (bytes.size() < 4 || bytes.compare(0, 4, "QHRP") != 0) return "not a round file";
    return std::string();
}

//------------------------------------------------------------------------
// [SECTION] Requests
//------------------------------------------------------------------------
void MyGame::QueueReplayUpload(int speed) {
    if (ShowName() == "Enter Your Name" || !ServerHost[0] || !GameKey[0]) return;
    if (speed < 1 || speed > 3) return;
    UploadSpeed = speed;
    UploadState = 1;
}

void MyGame::QueueReplayDownload(int speed, int rank) {
    if (speed < 1 || speed > 3 || rank < 1 || rank > 5) return;
    DownloadSpeed = speed;
    DownloadRank = rank;
    DownloadState = 1;
}

// Posts the round with the record of the exchange that went before it.
void MyGame::StartReplayUpload() {
    UploadState = 0;
    std::string name = fstr("%s/Best_%d.qhr", kReplayFolder, UploadSpeed);
    std::string bytes;
    int got = ReadWholeFile(name, kReplayNetMax, bytes);
    std::string problem = got == 0 ? "missing" : got < 0 ? "larger than 64 KiB" : ReplayBytesProblem(bytes);
    if (!problem.empty()) {
        Debuglog(fstr("Replay: [upload] %s %s, nothing sent", name.c_str(), problem.c_str()));
        return;
    }
    if (LastRecord.empty()) LastRecord = ScrambleTxt(ScoreRecord(0));
    Debuglog(fstr("Replay: [upload] sending %s (%d bytes)", name.c_str(), (int)bytes.size()));
    StartPostURL(ServerAddress(), fstr("Replay.php?Game=%04d&Score=", GameNum), LastRecord, bytes);
    UploadState = 2;
}

void MyGame::StartReplayDownload() {
    DownloadState = 0;
    if (!ServerHost[0]) {
        SetWatchNote("No score server configured");
        Debuglog("Replay: [download] no score server configured");
        return;
    }
    Debuglog(fstr("Replay: [download] speed %d rank %d", DownloadSpeed, DownloadRank));
    StartURLBytes(ServerAddress(), fstr("Replay.php?Game=%04d&Speed=%d&Rank=%d", GameNum, DownloadSpeed, DownloadRank),
                  std::string());
    DownloadState = 2;
}

void MyGame::PollReplayNet() {
    // Three turns at most: a reply, then the next start, whose reply on
    // the desktop is there at once.
    for (int turn = 0; turn < 3; turn++) {
        if (UploadState == 2 || DownloadState == 2) {
            std::string reply;
            if (!URLReply(reply)) return;
            if (UploadState == 2) {
                UploadState = 0;
                // A refusal was logged by the request; the tables stay.
                if (!reply.empty()) {
                    Debuglog(fstr("Replay: [upload] speed %d accepted", UploadSpeed));
                    ApplyOnlineReply(reply);
                }
            } else {
                DownloadState = 0;
                std::string name = WatchFile(DownloadSpeed, DownloadRank);
                std::string problem = reply.empty() ? std::string() : ReplayBytesProblem(reply);
                if (reply.empty()) {
                    SetWatchNote("That round could not be fetched");
                } else if (!problem.empty()) {
                    Debuglog(fstr("Replay: [download] refused: %s", problem.c_str()));
                    SetWatchNote("That round could not be fetched");
                } else if (int err = SaveWholeFile(name, reply)) {
                    Debuglog(fstr("Replay: [download] %s not saved: %s", name.c_str(),
                                  err > 0 ? FileErrorText(err).c_str() : "incomplete file"));
                    SetWatchNote("That round could not be saved");
                } else {
                    Debuglog(fstr("Replay: [download] saved %s (%d bytes)", name.c_str(), (int)reply.size()));
                    // Watched only while the player still waits for it.
                    if (Overlay == 5) StartWatch(name);
                }
            }
        }
        if (OnlinePending) return;
        if (UploadState == 1) StartReplayUpload();
        else if (DownloadState == 1) StartReplayDownload();
        else return;
    }
}
