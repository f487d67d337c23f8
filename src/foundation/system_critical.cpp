/*
 * Forwards changes of an on/off request to a backend that the object owns, and keeps one such
 * object for the whole program. SetIsCritical filters out repeated values before
 * applyExecutionState reaches the backend. Installing again replaces the object, so references to
 * the former one become invalid.
 */
#include "foundation/system_critical.h"

#include "foundation/keep_awake_backend.h"
#include "foundation/mlog.h"

#include <QCoreApplication>

TSystemCritical::TSystemCritical(std::unique_ptr<TKeepAwakeBackend> backend)
    : backend_(std::move(backend)) {}

TSystemCritical::~TSystemCritical() { SetIsCritical(false); }

void TSystemCritical::SetIsCritical(bool value) {
  if (value == FIsCritical) return;
  // Stored before the backend is asked, so after a logged failure the same value is not tried
  // again.
  FIsCritical = value;
  applyExecutionState(value);
}

void TSystemCritical::applyExecutionState(bool value) {
  if (!backend_) return;
  const QString failure = backend_->setCritical(value);
  if (!failure.isEmpty())
    mlog::info(QStringLiteral("Keep-awake ") + (value ? QStringLiteral("on") : QStringLiteral("off")) +
               QStringLiteral(" incomplete: ") + failure);
}

namespace {

std::unique_ptr<TSystemCritical>& programInstance() {
  static std::unique_ptr<TSystemCritical> instance;
  return instance;
}

// Runs while the application object is destroyed, with the buses still
// there: the destructor releases a request that is still on.
void releaseAtExit() { programInstance().reset(); }

}  // namespace

TSystemCritical& installSystemCritical(std::unique_ptr<TKeepAwakeBackend> backend) {
  auto& instance = programInstance();
  const bool first = !instance;
  // The new object starts switched off; destroying the old one releases its request.
  instance = std::make_unique<TSystemCritical>(std::move(backend));
  if (first && QCoreApplication::instance()) qAddPostRoutine(releaseAtExit);
  return *instance;
}

TSystemCritical& systemCritical() {
  auto& instance = programInstance();
  return instance ? *instance : installSystemCritical(nullptr);
}
