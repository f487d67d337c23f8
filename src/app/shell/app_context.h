#pragma once
// TAppContext owns what the main window owns for the whole run: configuration
// lists, riders, devices, the current workout, trainings, the question queue
// and the helpers of the subsystems. Controllers receive it by reference, so
// they work (and test) without any widget. Members arrive with the subsystems
// that define them.

class TAppContext {
public:
  TAppContext() = default;
  TAppContext(const TAppContext&) = delete;
  TAppContext& operator=(const TAppContext&) = delete;
};
