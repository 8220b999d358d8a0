// What a step of a conversion gives: success, or the one line that tells the user what went wrong.
#pragma once
#include <string>

struct Status {
  bool ok = true;
  std::string message;
};

inline Status success() { return {}; }
inline Status failure(std::string message) { return {false, std::move(message)}; }
