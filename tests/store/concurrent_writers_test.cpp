// SPDX-License-Identifier: MIT
// Many bridges at once on the same reminders, as separate processes: every change that a
// bridge answered `ok` for must be in the store at the end, unless a later acknowledged
// change to the same field replaced it. Run with HALVIK_STORE=calendar-service (in a private
// session with the desktop's calendar service) it checks the store over the service;
// otherwise the files' store.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "alerts/temporary_folder.h"

extern char** environ;

namespace halvik::testing {
namespace {

using Json = nlohmann::json;
using Clock = std::chrono::steady_clock;

constexpr int rounds = 4;
constexpr int reminderCount = 2;
constexpr int bridgesPerReminder = 30;  // half change the title, half the due day

// One bridge run: what it was asked, when it was started and when it was seen to have ended.
struct BridgeRun {
  std::string id, field, value;
  Clock::time_point started, ended;
  pid_t pid = 0;
  std::string outputPath;
  Json answer;
};

class Bridges {
 public:
  explicit Bridges(std::string dataHome) {
    for (char** e = environ; *e != nullptr; ++e) {
      const std::string entry = *e;
      if (entry.rfind("XDG_DATA_HOME=", 0) != 0 && entry.rfind("XDG_CACHE_HOME=", 0) != 0 &&
          entry.rfind("TZ=", 0) != 0) {
        env_.push_back(entry);
      }
    }
    env_.push_back("XDG_DATA_HOME=" + dataHome);
    env_.push_back("XDG_CACHE_HOME=" + dataHome + "/cache");
    env_.push_back("TZ=UTC");
  }

  // Starts the bridge on `request` with standard input and output in files, so that no
  // child inherits another's pipe.
  bool start(BridgeRun& run, const std::string& request, const std::string& folder, int number) {
    const std::string inputPath = folder + "/in-" + std::to_string(number);
    run.outputPath = folder + "/out-" + std::to_string(number);
    std::ofstream(inputPath) << request << "\n";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, inputPath.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, run.outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<char*> envp;
    for (std::string& e : env_) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string program = HALVIK_EVENTKIT_PATH;
    char* argv[] = {program.data(), nullptr};
    run.started = Clock::now();
    const int spawned = posix_spawn(&run.pid, argv[0], &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    return spawned == 0;
  }

  // Notes the end of every bridge that has ended; with `block`, waits for one first.
  static void reap(std::vector<BridgeRun>& runs, bool block) {
    int status = 0;
    for (pid_t pid; (pid = waitpid(-1, &status, block ? 0 : WNOHANG)) > 0; block = false) {
      for (BridgeRun& run : runs) {
        if (run.pid == pid) run.ended = Clock::now();
      }
    }
  }

 private:
  std::vector<std::string> env_;
};

std::string reminderFile(const std::string& uid) {
  return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\nBEGIN:VTODO\r\nUID:" + uid +
         "\r\nSUMMARY:original\r\nDUE;VALUE=DATE:20270101\r\nSTATUS:NEEDS-ACTION\r\n"
         "END:VTODO\r\nEND:VCALENDAR\r\n";
}

std::string dueDay(unsigned number) {
  char day[32];
  std::snprintf(day, sizeof day, "2027-%02u-%02u", 2 + number / 28, 1 + number % 28);
  return day;
}

// Runs every bridge at once, each changing one field of one reminder to a value no other
// bridge uses, and returns the runs with their answers.
std::vector<BridgeRun> runAllAtOnce(Bridges& bridges, const std::string& folder, const std::vector<std::string>& ids) {
  std::vector<BridgeRun> runs;
  for (int i = 0; i < reminderCount * bridgesPerReminder; ++i) {
    const int reminder = i % reminderCount, nth = i / reminderCount;
    BridgeRun run;
    run.id = ids[static_cast<std::size_t>(reminder)];
    run.field = nth % 2 == 0 ? "title" : "due";
    run.value = run.field == "title" ? "title " + std::to_string(i) : dueDay(nth);
    runs.push_back(run);
  }
  for (std::size_t i = 0; i < runs.size(); ++i) {
    const Json request = {{"v", 1}, {"op", "update"}, {"id", runs[i].id}, {runs[i].field, runs[i].value}};
    if (!bridges.start(runs[i], request.dump(), folder, static_cast<int>(i))) ADD_FAILURE() << "spawn";
    Bridges::reap(runs, false);
  }
  while (std::any_of(runs.begin(), runs.end(), [](const BridgeRun& r) { return r.pid > 0 && r.ended == Clock::time_point{}; })) {
    Bridges::reap(runs, true);
  }
  for (BridgeRun& run : runs) {
    const std::string out = readFile(run.outputPath);
    run.answer = Json::parse(out, nullptr, false);
  }
  return runs;
}

struct Figures {
  int acknowledged = 0, lost = 0;  // lost: fields whose final value no acknowledged change explains
};

// Checks one field of one reminder after a round against the bridges' answers.
void checkField(const std::string& id, const std::string& field, const Json& listed,
                const std::vector<BridgeRun>& runs, Figures& figures) {
  SCOPED_TRACE(id + " " + field);
  const std::string finalValue = listed[field].is_string() ? listed[field].get<std::string>() : "";
  std::vector<const BridgeRun*> acked;
  for (const BridgeRun& run : runs) {
    ASSERT_TRUE(run.answer.is_object()) << run.value;
    if (run.id != id || run.field != field || run.answer["ok"] != true) continue;
    EXPECT_EQ(run.answer[field], run.value);
    acked.push_back(&run);
  }
  figures.acknowledged += static_cast<int>(acked.size());
  if (acked.empty()) {
    EXPECT_EQ(finalValue, field == "title" ? "original" : "2027-01-01");
    return;
  }
  // The final value is an acknowledged one, and not one whose bridge had ended before
  // another acknowledged bridge on the same field was started.
  const BridgeRun* winner = nullptr;
  for (const BridgeRun* run : acked) {
    if (run->value == finalValue) winner = run;
  }
  const bool overtaken = winner != nullptr && std::any_of(acked.begin(), acked.end(), [&](const BridgeRun* r) {
                           return winner->ended < r->started;
                         });
  if (winner == nullptr || overtaken) ++figures.lost;
  EXPECT_NE(winner, nullptr) << "final value " << finalValue;
  EXPECT_FALSE(overtaken) << "final value " << finalValue << " was overtaken";
}

bool onCalendarService() {
  const char* store = std::getenv("HALVIK_STORE");
  return store != nullptr && std::string(store) == "calendar-service";
}

Json runOnce(Bridges& bridges, const std::string& request, const std::string& folder, int number) {
  BridgeRun run;
  if (!bridges.start(run, request, folder, number)) return Json();
  waitpid(run.pid, nullptr, 0);
  return Json::parse(readFile(run.outputPath), nullptr, false);
}

// The reminders of a round: files in a list of the files' store, or reminders the bridge
// adds to the service's default list.
std::vector<std::string> seedReminders(Bridges& bridges, const TemporaryFolder& home, const std::string& work) {
  std::vector<std::string> ids;
  for (int r = 0; r < reminderCount; ++r) {
    if (onCalendarService()) {
      const Json added = runOnce(bridges, R"({"v":1,"op":"add","title":"original","due":"2027-01-01"})", work, -2 - r);
      EXPECT_EQ(added["ok"], true) << added.dump();
      ids.push_back(added.value("id", ""));
      continue;
    }
    const std::string list = home / "halvik/reminders/home";
    std::filesystem::create_directories(list);
    std::filesystem::permissions(home / "halvik/reminders", std::filesystem::perms::owner_all);
    ids.push_back(std::string("r").append(std::to_string(r)));
    std::ofstream(list + "/" + ids.back() + ".ics") << reminderFile(ids.back());
  }
  return ids;
}

void runRound(Figures& figures) {
  TemporaryFolder home, work;
  Bridges bridges(home.path());
  const std::vector<std::string> ids = seedReminders(bridges, home, work.path());
  const std::vector<BridgeRun> runs = runAllAtOnce(bridges, work.path(), ids);

  const Json listed = runOnce(bridges, R"({"v":1,"op":"reminders"})", work.path(), -1);
  ASSERT_EQ(listed["ok"], true);
  std::map<std::string, Json> final;
  for (const Json& r : listed["reminders"]) {
    if (std::find(ids.begin(), ids.end(), r["id"]) != ids.end()) final[r["id"]] = r;
  }
  ASSERT_EQ(final.size(), std::size_t{reminderCount});
  for (const auto& [id, reminder] : final) {
    // No patch may leave two lines for one property.
    if (!onCalendarService()) {
      const std::string text = readFile(home / "halvik/reminders/home/" + id + ".ics");
      for (const char* name : {"\nSUMMARY", "\nDUE"}) EXPECT_EQ(text.find(name), text.rfind(name)) << id << name;
    }
    for (const char* field : {"title", "due"}) checkField(id, field, reminder, runs, figures);
  }
}

TEST(ConcurrentWriters, NoAcknowledgedChangeIsLost) {
  Figures figures;
  for (int round = 0; round < rounds; ++round) runRound(figures);
  std::printf("%d bridges, %d changes acknowledged, %d fields with an acknowledged change lost\n",
              rounds * reminderCount * bridgesPerReminder, figures.acknowledged, figures.lost);
}

}  // namespace
}  // namespace halvik::testing
