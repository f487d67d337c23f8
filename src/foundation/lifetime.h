#pragma once
// Work handed to a queue (a flow waiting its turn, an answer still on its
// way) can run after the object that handed it over is gone. The object
// keeps a TLifetime as its last member; guard() wraps a callable so that it
// does nothing once the object is destroyed. For work that runs on the
// thread that destroys the object (the main thread): the check and the
// destruction never overlap.

#include <memory>
#include <utility>

class TLifetime {
public:
  template <typename F>
  auto guard(F action) const {
    return [alive = std::weak_ptr<int>(token), action = std::move(action)](auto&&... args) {
      if (!alive.expired()) action(std::forward<decltype(args)>(args)...);
    };
  }

private:
  std::shared_ptr<int> token = std::make_shared<int>(0);
};
