#pragma once
// A ride killed in the middle: this test program starts itself again as a
// child that runs one test, reads the child's output until it says "READY"
// (it has written what the kill must not lose), and kills it with SIGKILL.
//
// The child is started by posix_spawn, not by forking the parent: the
// parent runs threads, and a fork would copy their locks half taken.
//
// A killed child never removes its temporary folders (its fixture's data
// root and log, a program's home): its temporary folder (TMPDIR) is one the
// parent made, and the parent removes it with all in it after the kill.

#include <QByteArray>
#include <QCoreApplication>
#include <QList>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

// What a child that never got ready said: its first failure (the step that
// failed, which the controls it lists afterwards would push out of a mere
// tail) and the end of its output.
inline QByteArray childReport(const QByteArray& text) {
  const qsizetype failure = text.indexOf(": Failure\n");
  const qsizetype lineStart = failure < 0 ? -1 : text.lastIndexOf('\n', failure) + 1;
  if (lineStart < 0 || lineStart >= text.size() - 3000) return text.right(3000);
  return text.mid(lineStart, 3000) + "\n[...]\n" + text.right(3000);
}

// The last lines of what a child wrote to its error output (the sanitizers'
// reports, Qt's warnings, an abort's reason), at most about 4,000 bytes.
inline QByteArray errorTail(const QByteArray& errors) {
  if (errors.size() <= 4000) return errors;
  const qsizetype lineStart = errors.indexOf('\n', errors.size() - 4000) + 1;
  return lineStart > 0 ? errors.mid(lineStart) : errors.right(4000);
}

// How a child that was waited for ended, in words.
inline std::string childEnd(int status) {
  if (WIFEXITED(status)) return "exited with code " + std::to_string(WEXITSTATUS(status));
  if (WIFSIGNALED(status)) {
    const int signal = WTERMSIG(status);
    const char* name = ::strsignal(signal);
    return "was ended by signal " + std::to_string(signal) + (name ? std::string(" (") + name + ")" : "");
  }
  return "ended with status " + std::to_string(status);
}

// The child's two outputs as they come: its standard output is searched for
// the "READY" line, its error output is passed on to this program's own (as
// if the child wrote there) and its end kept for a failure's message.
struct TChildOutput {
  QByteArray text;
  QByteArray errors;
  QList<QByteArray> words;

  // Reads until "READY" came or the child closed its standard output (it
  // ended); then takes what its error output holds without waiting for more
  // (a program the child started may keep that open).
  void readUntilReady(int out, int err) {
    pollfd ends[2] = {{out, POLLIN, 0}, {err, POLLIN, 0}};
    while (words.isEmpty() && ends[0].fd >= 0) {
      if (::poll(ends, 2, -1) < 0) {
        if (errno == EINTR) continue;
        return;
      }
      if (ends[1].revents != 0 && !readErrors(ends[1].fd)) ends[1].fd = -1;
      if (ends[0].revents != 0 && !readText(ends[0].fd)) ends[0].fd = -1;
    }
    for (pollfd& end = ends[1]; end.fd >= 0 && ::poll(&end, 1, 0) > 0 && readErrors(end.fd);) {}
  }

  // False once the output is closed.
  bool readText(int fd) {
    char buffer[4096];
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) return errno == EINTR;
    text.append(buffer, n);
    findReady();
    return n > 0;
  }

  bool readErrors(int fd) {
    char buffer[4096];
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) return errno == EINTR;
    errors.append(buffer, n);
    if (errors.size() > 64000) errors = errorTail(errors);
    [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, buffer, size_t(n));
    return n > 0;
  }

  void findReady() {
    // Only a whole line counts: a number may still be on its way.
    for (const QByteArray& line : text.split('\n'))
      if (line.startsWith("READY ") && text.contains(line + '\n')) words = line.mid(6).trimmed().split(' ');
  }
};

// The words after "READY" of the child's line (empty: it never got there).
// extraEnvironment: "NAME=value" entries added to the parent's environment.
inline QList<QByteArray> killChildWhenReady(const QByteArray& testName, const QList<QByteArray>& extraEnvironment) {
  // Declared first: removed after the child is gone, on every way out.
  const QTemporaryDir childTemp;
  if (!childTemp.isValid()) {
    ADD_FAILURE() << "no temporary folder for the child: " << childTemp.errorString().toStdString();
    return {};
  }
  int out[2];
  int err[2];
  if (::pipe(out) != 0) return {};
  if (::pipe(err) != 0) {
    ::close(out[0]);
    ::close(out[1]);
    return {};
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  posix_spawn_file_actions_addclose(&actions, err[0]);
  const QByteArray program = QCoreApplication::applicationFilePath().toLocal8Bit();
  QByteArray filter = "--gtest_filter=" + testName;
  char* argv[] = {const_cast<char*>(program.constData()), filter.data(), nullptr};
  QList<QByteArray> env;
  for (const QString& entry : QProcessEnvironment::systemEnvironment().toStringList())
    if (!entry.startsWith("TMPDIR=")) env << entry.toLocal8Bit();
  env << "TMPDIR=" + childTemp.path().toLocal8Bit();
  env << extraEnvironment;
  std::vector<char*> envp;
  for (QByteArray& entry : env) envp.push_back(entry.data());
  envp.push_back(nullptr);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv, envp.data());
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  ::close(err[1]);
  if (spawned != 0) {
    ::close(out[0]);
    ::close(err[0]);
    ADD_FAILURE() << "the child did not start";
    return {};
  }
  TChildOutput output;
  output.readUntilReady(out[0], err[0]);
  // A child that ended on its own is gone already: the kill finds its
  // remains and the wait gives how it ended.
  ::kill(pid, SIGKILL);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
  ::close(out[0]);
  ::close(err[0]);
  if (output.words.isEmpty()) {
    ADD_FAILURE() << "the child never said READY; it " << childEnd(status) << ". Its output:\n"
                  << childReport(output.text).toStdString() << "\nThe end of its error output:\n"
                  << errorTail(output.errors).toStdString();
    return {};
  }
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the child " << childEnd(status);
  return output.words;
}
