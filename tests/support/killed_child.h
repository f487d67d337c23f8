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

#include <csignal>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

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
  if (::pipe(out) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[0]);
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
  if (spawned != 0) {
    ::close(out[0]);
    ADD_FAILURE() << "the child did not start";
    return {};
  }
  QList<QByteArray> words;
  QByteArray text;
  char buffer[4096];
  for (ssize_t n; words.isEmpty() && (n = ::read(out[0], buffer, sizeof buffer)) > 0;) {
    text.append(buffer, n);
    // Only a whole line counts: a number may still be on its way.
    for (const QByteArray& line : text.split('\n'))
      if (line.startsWith("READY ") && text.contains(line + '\n')) words = line.mid(6).trimmed().split(' ');
  }
  ::kill(pid, SIGKILL);
  int status = 0;
  ::waitpid(pid, &status, 0);
  ::close(out[0]);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
  EXPECT_FALSE(words.isEmpty()) << childReport(text).toStdString();
  return words;
}
