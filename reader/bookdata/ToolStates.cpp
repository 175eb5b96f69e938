/*
 * Keeps the on/off state of the reader's tool buttons and works out what a click on one changes.
 * clickToolButton() updates the states in place and returns the effect for the caller to apply.
 * Turning on any tool but Delete clears the other four of those five; turning on Delete clears all
 * five. Turning a tool off leaves the other states alone.
 */
#include "reader/bookdata/ToolStates.h"

namespace library {

bool ToolStates::isOn(ToolButton button) const {
    switch (button) {
        case ToolButton::TextSelect:
            return textSelect;
        case ToolButton::Highlight:
            return highlight;
        case ToolButton::Rectangle:
            return rectangle;
        case ToolButton::Pen:
            return pen;
        case ToolButton::Note:
            return note;
        case ToolButton::Delete:
            return annotDelete;
    }
    // Reached only by a value outside the enumerators; without a default case, compilers can warn
    // when a new button is not handled.
    return false;
}

ToolClickEffect clickToolButton(ToolStates& states, ToolButton button) {
    ToolClickEffect effect;
    // Taken before any state is written, since a click inverts the button's own state: Pen clicked
    // while on gives false.
    const bool turningOn = !states.isOn(button);
    switch (button) {
        case ToolButton::TextSelect:
            states.textSelect = turningOn;
            if (turningOn) {
                states.note = states.rectangle = states.pen = states.highlight = false;
            }
            effect.textSelection = turningOn;
            break;
        case ToolButton::Highlight:
            states.highlight = turningOn;
            if (turningOn) {
                states.note = states.textSelect = states.rectangle = states.pen = false;
                effect.showAnnotations = true;
            }
            // Highlighting works on selected text, so text selection follows this button both
            // ways.
            effect.textSelection = turningOn;
            break;
        case ToolButton::Rectangle:
            states.rectangle = turningOn;
            if (turningOn) {
                states.note = states.highlight = states.pen = states.textSelect = false;
                effect.showAnnotations = true;
            }
            // Set whether the tool goes on or off, unlike Pen, which sets it only when turned on.
            effect.textSelection = false;
            break;
        case ToolButton::Pen:
            states.pen = turningOn;
            if (turningOn) {
                states.note = states.highlight = states.rectangle = states.textSelect = false;
                effect.textSelection = false;
                effect.showAnnotations = true;
            }
            break;
        case ToolButton::Note:
            states.note = turningOn;
            if (turningOn) {
                states.pen = states.highlight = states.textSelect = states.rectangle = false;
                effect.showAnnotations = true;
            }
            break;
        case ToolButton::Delete:
            states.annotDelete = turningOn;
            if (turningOn) {
                states.pen = states.highlight = states.rectangle = states.textSelect = states.note =
                    false;
                effect.textSelection = false;
                effect.showAnnotations = true;
            }
            break;
    }
    return effect;
}

}  // namespace library
