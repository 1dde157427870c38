// Waiting for an operation that reports its outcome through a callback (the lamp switch
// answers asynchronously): runs a local event loop until the outcome arrives. For commands
// and tests; the desk's windows take the callback instead.
#pragma once

#include <QEventLoop>

namespace lanvira {

// `start` is called with the callback to pass on to the operation.
template <typename Outcome, typename Start>
Outcome awaitOutcome(Start start)
{
    QEventLoop loop;
    Outcome result;
    bool finished = false;
    start([&](const Outcome &o) {
        result = o;
        finished = true;
        loop.quit();
    });
    if (!finished)
        loop.exec();
    return result;
}

} // namespace lanvira
