#pragma once
// Deferred button actions: code that may not touch the window (the Bluetooth
// worker above all) presses a ride, player or answer button by posting its
// action number and the id of the control that stands for the sender. The
// deferred-action worker runs the posts on the main thread, each once, in the
// order they were posted; before the handler the action's control is
// enabled again.

#include "app/shell/answer_router.h"

#include <QString>

#include <array>
#include <deque>
#include <functional>
#include <mutex>

class TDeferredActions {
public:
  using THandler = std::function<void(const TControlId& sender)>;
  static constexpr int kActionCount = 16;

  // The fixed meaning of each number: the control enabled first (empty for
  // none) and the handler's name.
  struct TActionRow {
    int number;
    const char* controlEnabledFirst;
    const char* handler;
  };
  static const std::array<TActionRow, kActionCount>& actionRows();

  // Main thread, at set-up: the owner of an action gives its handler.
  void setHandler(int number, THandler handler);
  // Enables a control by its id before its action runs.
  std::function<void(const TControlId& control)> enableControl;

  // Any thread. The same action and sender posted again while it still
  // waits is one press.
  void post(int doButtonClickIndex, const TControlId& doButtonClickSender);
  bool doButtonClickProcess() const;
  // Called after each post from any thread: the worker's clock may rest and
  // must run again to carry it out.
  std::function<void()> posted;

  // Main thread, on each run of the worker: runs every waiting post.
  void process();
  // One action; any number outside 1 to 16 does nothing.
  void runDeferredButtonClick(int number, const TControlId& sender);

private:
  struct TPost {
    int index;
    TControlId sender;
  };

  mutable std::mutex mutex;
  std::deque<TPost> posts;
  std::array<THandler, kActionCount + 1> handlers;
};
