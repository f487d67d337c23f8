#pragma once
// Runs a checker program (unzip, desktop-file-validate) and gives its exit
// code and standard output. A plain fork and exec, which ThreadSanitizer
// follows: after QProcess's own way of starting a child, the sanitizer ends
// the test program as soon as a later test starts a thread.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <sys/wait.h>
#include <unistd.h>

#include <vector>

struct TCheckerRun {
  int exitCode = -1;
  QString out;
};

inline TCheckerRun runChecker(const QString& program, const QStringList& arguments) {
  std::vector<QByteArray> words{program.toLocal8Bit()};
  for (const QString& argument : arguments) words.push_back(argument.toLocal8Bit());
  std::vector<char*> argv;
  for (QByteArray& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) return {};
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(pipeEnds[1], STDOUT_FILENO);
    close(pipeEnds[0]);
    close(pipeEnds[1]);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  close(pipeEnds[1]);
  TCheckerRun run;
  QByteArray out;
  char buffer[4096];
  for (ssize_t n; (n = read(pipeEnds[0], buffer, sizeof buffer)) > 0;) out.append(buffer, n);
  close(pipeEnds[0]);
  int status = 0;
  if (pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status))
    run.exitCode = WEXITSTATUS(status);
  run.out = QString::fromLocal8Bit(out);
  return run;
}
