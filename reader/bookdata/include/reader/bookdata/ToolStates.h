#pragma once

#include <optional>

namespace library {

// The annotation tool buttons of the reader toolbar that share one click handler.
enum class ToolButton { TextSelect, Highlight, Rectangle, Pen, Note, Delete };

// Which tools are on in one reader tab.
struct ToolStates {
    bool textSelect = false;
    bool note = false;
    bool rectangle = false;
    bool highlight = false;
    bool pen = false;
    bool annotDelete = false;

    bool isOn(ToolButton button) const;
    friend bool operator==(const ToolStates&, const ToolStates&) = default;
};

// What a tool button's click asks of the view besides the new states.
struct ToolClickEffect {
    // The view's text selection set on or off; empty when it stays as it is.
    std::optional<bool> textSelection;
    // Annotations shown (the view box ticked) and the view repainted.
    bool showAnnotations = false;
};

// Toggles the button's tool and switches off the tools it excludes, as the toolbar's one click
// handler does. Only the delete button turns delete mode off, so delete mode can stay on beside
// a tool turned on after it.
ToolClickEffect clickToolButton(ToolStates& states, ToolButton button);

// Text selection is on exactly when the highlight or the text-selection tool is on.
inline bool textSelectionFor(const ToolStates& states) {
    return states.highlight || states.textSelect;
}

}  // namespace library
