#pragma once

#include "net/SocketErrors.h"

#include <QString>

// Runs `step` and returns the message of the ENetError it raises (empty when none).
template <class Step> QString ErrorOf(Step step) {
    try {
        step();
    } catch (const ENetError& e) {
        return e.Message();
    }
    return {};
}
