#pragma once
// One job: one input, from its opening to its verdict, in named steps;
// each step is a stage of its own (see the headers it includes), and
// every one that can wait is handed the job's one deadline.
#include <atomic>
#include <string>

#include "driver/deadline.h"
#include "driver/feeder.h"
#include "driver/input.h"
#include "driver/interpreter.h"
#include "driver/job_group.h"
#include "driver/judge.h"
#include "driver/options.h"
#include "driver/producer.h"
#include "driver/relay.h"
#include "driver/step.h"
#include "driver/text_output.h"
#include "driver/watchdog.h"

class Job {
 public:
  // The job's time starts here.
  Job(const JobSpec& spec, TextOutput& text)
      : spec(spec), settings(spec.settings), text(text), deadline(settings.timeoutSeconds) {}
  ~Job();
  JobResult Run();

 private:
  bool OpenInput();
  bool MakeScratch();
  bool OpenChildFiles();
  bool StartProducer();
  bool StartWatching();
  void ReadReport();
  void EndProcesses();
  void CleanUp();
  JobResult Judge();

  void Stop(StopReason reason);
  // Says what failed; false, so that a step can return it.
  bool Fail(const StepFailure& failure);
  std::vector<std::string> Environment() const;

  const JobSpec& spec;
  const Settings& settings;
  TextOutput& text;
  const Deadline deadline;
  std::string name;  // as the messages name it: the file, or "-"
  Input input;
  std::string scratch;
  ChildFiles files;
  Fd messages;  // the relay's end of the pipe in files.messages
  JobGroup group;
  Interpreter interpreter;
  Feeder feeder;
  Producer producer;
  ProcessEnd producerEnd;
  ErrorRelay relay;
  Watchdog watchdog;
  std::atomic<StopReason> stopReason{StopReason::none};
  std::string malformedMessage;
  bool truncated = false, complete = false;
  bool unreadText = false;
  int pages = 0;  // that the report ended
  bool wroteText = false;
  JobResult outcome = JobResult::failed;  // of a job that could not start
};
