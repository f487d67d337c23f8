#pragma once
// Runs a checker program (xmllint, gpsbabel, unzip, ...) and gives its exit
// code and its output (standard output, and the error output unless asked
// not to).
//
// The child is started with a plain fork and exec, not with QProcess: Qt
// starts its children in the parent's memory (clone with vfork semantics),
// where ThreadSanitizer's interceptors, run by the child, change the parent
// thread's state. That thread's later locking then goes unseen, and clean
// code of a later test in the same program is reported as racing.

#include <QByteArray>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include <cerrno>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

struct TRun {
  int exitCode = -1;
  QString out;
};

inline TRun run(const QString& program, const QStringList& args, bool withErrorOutput = true) {
  // Everything the child uses is made before the fork.
  const QString path = program.contains('/') ? program : QStandardPaths::findExecutable(program);
  if (path.isEmpty()) return {-1, program + " did not run: not found"};
  std::vector<QByteArray> words{path.toLocal8Bit()};
  for (const QString& a : args) words.push_back(a.toLocal8Bit());
  std::vector<char*> argv;
  for (QByteArray& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) return {-1, program + " did not run: no pipe"};
  const pid_t pid = fork();
  if (pid < 0) {
    close(pipeEnds[0]);
    close(pipeEnds[1]);
    return {-1, program + " did not run: no fork"};
  }
  if (pid == 0) {
    dup2(pipeEnds[1], STDOUT_FILENO);
    if (withErrorOutput) dup2(pipeEnds[1], STDERR_FILENO);
    close(pipeEnds[0]);
    close(pipeEnds[1]);
    execv(argv[0], argv.data());
    _exit(127);
  }
  close(pipeEnds[1]);
  QByteArray output;
  char buffer[4096];
  for (ssize_t n; (n = read(pipeEnds[0], buffer, sizeof buffer)) != 0;) {
    if (n > 0) output.append(buffer, n);
    else if (errno != EINTR) break;
  }
  close(pipeEnds[0]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
  if (!WIFEXITED(status)) return {-1, program + " did not finish: " + QString::fromUtf8(output)};
  if (WEXITSTATUS(status) == 127 && output.isEmpty()) return {-1, program + " did not run"};
  return {WEXITSTATUS(status), QString::fromUtf8(output)};
}
