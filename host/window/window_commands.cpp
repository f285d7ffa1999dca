#include "host/window/window_commands.h"

namespace revodivi::host {

namespace {

/// The remembered field's value, or nothing when its lock is unusable.
template <typename T> std::optional<T> readRemembered(core::Guarded<std::optional<T>>& field) {
    return field.load().value_or(std::nullopt);
}

CommandResult applyGeometry(WindowShell& shell, const WindowGeometry& geometry) {
    for (auto step : {
             +[](WindowShell&s, const WindowGeometry&g) { return s.setMinimumSize(g.minimumSize); },
             +[](WindowShell&s, const WindowGeometry&g) { return s.setResizable(g.resizable); },
             +[](WindowShell&s, const WindowGeometry&g) { return s.setSize(g.size); },
             +[](WindowShell&s, const WindowGeometry&g) { return s.setPosition(g.position); },
             +[](WindowShell&s, const WindowGeometry&) { return s.setAlwaysOnTop(true); },
         }) {
        if (auto applied = step(shell, geometry); !applied)
            return commandError(applied.error());
    }
    return Json(nullptr);
}

} // namespace

CommandResult setWindowState(WindowShell& shell, core::RevodiviState& state, const QString& word) {
    const auto area = shell.currentWorkArea();
    if (!area)
        return commandError(area.error());
    if (!*area)
        return commandError(QString::fromLatin1(kNoActiveMonitor));
    const auto outer = shell.outerPosition();
    if (!outer)
        return commandError(outer.error());
    const auto scale = shell.scaleFactor();
    if (!scale)
        return commandError(scale.error());

    const auto target = parseWindowState(word.toStdString());
    if (!target)
        return commandError(QString::fromLatin1(kUnsupportedWindowState));

    WindowGeometryInput input{.state = *target,
                              .workArea = **area,
                              .scale = *scale,
                              .outerPosition = *outer,
                              .innerSize = std::nullopt,
                              .savedExpandedSize = readRemembered(state.savedExpandedSize),
                              .savedPosition = readRemembered(state.savedPosition)};
    if (*target != WindowState::Expanded) {
        const auto inner = shell.innerSize();
        if (!inner)
            return commandError(inner.error());
        input.innerSize = *inner;
    }

    const WindowGeometry geometry = computeWindowGeometry(input);
    // An unusable lock skips the store; the window still changes state.
    if (geometry.savedExpandedSize != input.savedExpandedSize)
        (void)state.savedExpandedSize.store(geometry.savedExpandedSize);
    if (geometry.savedPosition != input.savedPosition)
        (void)state.savedPosition.store(geometry.savedPosition);
    return applyGeometry(shell, geometry);
}

void placeWindowAtTopRight(WindowShell& shell) {
    const auto area = shell.currentWorkArea();
    if (!area || !*area)
        return;
    const double scale = shell.scaleFactor().value_or(1.0);
    const auto outer = shell.outerSize();
    const auto position = initialWindowPosition(
        **area, scale, outer ? std::optional<PhysicalSize>(*outer) : std::nullopt);
    (void)shell.setPosition(position);
}

void addWindowCommands(CommandTable& table, WindowShell* shell, core::RevodiviState& state) {
    const auto needsWindow = [](const CommandArguments&) -> CommandResult {
        return commandError(QStringLiteral("This command needs the terminal window"));
    };
    if (shell == nullptr) {
        table.add({"set_revodivi_window_state",
                   {{"windowState", ArgumentType::Text}},
                   MainThreadHandler(needsWindow)});
        table.add({"start_revodivi_drag", {}, MainThreadHandler(needsWindow)});
        return;
    }
    table.add({"set_revodivi_window_state",
               {{"windowState", ArgumentType::Text}},
               MainThreadHandler([shell, &state](const CommandArguments& arguments) {
                   return setWindowState(*shell, state, arguments.text("windowState"));
               })});
    table.add({"start_revodivi_drag", {}, MainThreadHandler([shell](const CommandArguments&) {
                   auto started = shell->startDrag();
                   return started ? CommandResult(Json(nullptr)) : commandError(started.error());
               })});
}

} // namespace revodivi::host
