#pragma once

#include "host/window/window_shell.h"

#include <optional>
#include <string>
#include <vector>

namespace revodivi::testing {

/// A window shell that records every setter and can fail any one query or setter.
class ScriptedWindowShell final : public host::WindowShell {
public:
    std::optional<host::WorkArea> workArea = host::WorkArea{0, 25, 1440, 875};
    core::PhysicalPosition outer{982, 43};
    host::PhysicalSize inner{440, 680};
    double scale = 1;
    std::string failing; // name of the call that fails
    std::vector<std::string> calls;
    core::LogicalSize lastSize;
    core::PhysicalPosition lastPosition;

    host::ShellResult<std::optional<host::WorkArea>> currentWorkArea() override {
        return answer("currentWorkArea", workArea);
    }
    host::ShellResult<core::PhysicalPosition> outerPosition() override {
        return answer("outerPosition", outer);
    }
    host::ShellResult<host::PhysicalSize> outerSize() override {
        return answer("outerSize", inner);
    }
    host::ShellResult<host::PhysicalSize> innerSize() override {
        return answer("innerSize", inner);
    }
    host::ShellResult<double> scaleFactor() override { return answer("scaleFactor", scale); }
    host::ShellResult<void> setMinimumSize(core::LogicalSize) override {
        return step("setMinimumSize");
    }
    host::ShellResult<void> setResizable(bool) override { return step("setResizable"); }
    host::ShellResult<void> setSize(core::LogicalSize size) override {
        lastSize = size;
        return step("setSize");
    }
    host::ShellResult<void> setPosition(core::PhysicalPosition position) override {
        lastPosition = position;
        return step("setPosition");
    }
    host::ShellResult<void> setAlwaysOnTop(bool) override { return step("setAlwaysOnTop"); }
    host::ShellResult<void> startDrag() override { return step("startDrag"); }

private:
    template <typename T> host::ShellResult<T> answer(const std::string& name, T value) {
        calls.push_back(name);
        if (failing == name)
            return std::unexpected(QString::fromStdString(name + " failed"));
        return value;
    }
    host::ShellResult<void> step(const std::string& name) {
        calls.push_back(name);
        if (failing == name)
            return std::unexpected(QString::fromStdString(name + " failed"));
        return {};
    }
};

} // namespace revodivi::testing
