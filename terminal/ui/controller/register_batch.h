#pragma once

// Private to the register controller's own source files.

#include "terminal/ui/controller/register_controller.h"

namespace revodivi::ui {

class RegisterController::Batch {
public:
    explicit Batch(RegisterController& controller)
        : m_controller(controller) {
        ++m_controller.m_batchDepth;
    }
    Batch(const Batch&) = delete;
    Batch& operator=(const Batch&) = delete;
    ~Batch() {
        if (--m_controller.m_batchDepth == 0)
            m_controller.endOfBatch();
    }

private:
    RegisterController& m_controller;
};

} // namespace revodivi::ui
