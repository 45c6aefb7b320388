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
#include <vector>

#include "MyGame.h"

namespace {

const char kReplayFolder[] = "Replays";
const char kPartSuffix[] = ".part";

}  // namespace

//------------------------------------------------------------------------
// [SECTION] Round files
//------------------------------------------------------------------------
std::string MyGame::SaveRoundFile(const std::string& name, const std::string& bytes) {
    if (MakeFolder(kReplayFolder) != 0) return "the Replays folder cannot be made";
    std::string part = name + kPartSuffix;
    int err = WriteAll(part, std::vector<unsigned char>(bytes.begin(), bytes.end()));
    int rc = err ? 1 : ReplaceFile(part, name, (long long)bytes.size());
    if (rc == 0) return std::string();
    if (rc == 2) err = FileError();
    RemoveFile(part);
    return err ? FileErrorText(err) : std::string("incomplete file");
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
    std::vector<unsigned char> file;
    int err = ReadAll(name, file, kReplayNetMax);
    std::string bytes(file.begin(), file.end());
    std::string problem = err == ENOENT ? "missing"
                          : err == EFBIG ? "larger than 64 KiB"
                          : err ? FileErrorText(err)
                                : ReplayBytesProblem(bytes);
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

// The upload's reply: tables as after an exchange. A refusal was logged
// by the request; the tables stay.
void MyGame::FinishUpload(const std::string& reply) {
    UploadState = 0;
    if (reply.empty()) return;
    Debuglog(fstr("Replay: [upload] speed %d accepted", UploadSpeed));
    ApplyOnlineReply(reply);
}

// The download's reply: a sound round file is kept, then watched while the
// player still waits for it on the watch screen.
void MyGame::FinishDownload(const std::string& reply) {
    DownloadState = 0;
    if (reply.empty()) {
        SetWatchNote("That round could not be fetched");
        return;
    }
    std::string name = WatchFile(DownloadSpeed, DownloadRank);
    std::string problem = ReplayBytesProblem(reply);
    if (!problem.empty()) {
        Debuglog(fstr("Replay: [download] refused: %s", problem.c_str()));
        SetWatchNote("That round could not be fetched");
        return;
    }
    problem = SaveRoundFile(name, reply);
    if (!problem.empty()) {
        Debuglog(fstr("Replay: [download] %s not saved: %s", name.c_str(), problem.c_str()));
        SetWatchNote("That round could not be saved");
        return;
    }
    Debuglog(fstr("Replay: [download] saved %s (%d bytes)", name.c_str(), (int)reply.size()));
    if (Overlay == 6) StartWatch(name);
}

void MyGame::PollReplayNet() {
    // Three turns at most: a reply, then the next start, whose reply on
    // the desktop is there at once.
    for (int turn = 0; turn < 3; turn++) {
        if (UploadState == 2 || DownloadState == 2) {
            std::string reply;
            if (!URLReply(reply)) return;
            if (UploadState == 2) FinishUpload(reply);
            else FinishDownload(reply);
        }
        if (OnlinePending) return;
        // The round goes up once the staged save has written its file.
        bool roundWritten = SaveStage == 0 && ReplayPending.empty();
        if (UploadState == 1 && roundWritten) StartReplayUpload();
        else if (DownloadState == 1) StartReplayDownload();
        else return;
    }
}
