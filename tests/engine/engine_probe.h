// The engine's tests look inside it: the generator it runs.
#pragma once

#include "engine/engine.h"

class EngineProbe {
public:
  static Generator& Of(Engine& engine) { return *engine.generator_; }
};
