// How a long pass tells its caller how far it is: now and then, never per line, with the
// units of work done so far and the pass's total, on the thread that called the pass. An
// empty callback is never called.
#pragma once

#include <cstdint>
#include <functional>

using ProgressCallback = std::function<void(std::int64_t done, std::int64_t total)>;
