#include "terminal/ui/views/layout_choice.h"

namespace revodivi::ui {

Layout chooseLayout(const RegisterState& state) {
    if (!state.demoMode && presentCredentials(state.credentials) == nullptr)
        return credentialsLoading(state.credentials) ? Layout::Restoring : Layout::Pairing;
    switch (state.windowState) {
    case WindowState::HiddenLeft:
    case WindowState::HiddenRight:
        return Layout::EdgeTab;
    case WindowState::Compact:
        return Layout::Compact;
    case WindowState::Expanded:
        break;
    }
    return Layout::Expanded;
}

} // namespace revodivi::ui
