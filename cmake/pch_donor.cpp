// The donor of a precompiled header that a tier of targets reuses
// (cmake/BuildSpeed.cmake); it has no code of its own.
