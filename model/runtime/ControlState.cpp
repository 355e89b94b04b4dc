/*
 * One process location. It holds its name, its kind flags, two channel sets, its urgent edge lists
 * and an optional invariant with its text. The sets are meant to be resized before bits are set,
 * because resizing discards them, and Process::analyse resizes before adding channels.
 */
#include "model/runtime/ControlState.h"

#include <ostream>

#include "model/formulas/AbstractTCTLExpression.h"
#include "model/runtime/ModelVisitor.h"
#include "model/runtime/Transition.h"
#include "model/tables/ChannelInfo.h"

ControlState::ControlState(int16_t index, const char* name, bool committed, bool urgent)
    : index(index), committed(committed), urgent(urgent), name(name ? name : "") {}

ControlState::~ControlState() = default;

void ControlState::resizeChannelSets() { resizeChannelSets(ChannelInfo::size()); }

void ControlState::resizeChannelSets(int highest) {
    // Fresh empty sets replace the old ones, so every bit set earlier is lost.
    channels = ChannelSet(highest);
    urgentChannels = ChannelSet(highest);
}

void ControlState::addUrgentBinary(Ref<Transition> edge) {
    urgentBinary.push_back(std::move(edge));
}

void ControlState::addUrgentBroadcast(Ref<Transition> edge) {
    urgentBroadcast.push_back(std::move(edge));
}

void ControlState::setInvariant(Ref<AbstractTCTLExpression> formula, const char* text) {
    invariant = std::move(formula);
    // A null text clears the optional and makes getInvariantText return null. An empty text is
    // stored as empty.
    if (text)
        invariantText = std::string(text);
    else
        invariantText.reset();
}

void ControlState::printInvariant(std::ostream& out) const {
    out << "{ ";
    // Example: the text x<=5 prints "{ x<=5}". No text or an empty text prints "{ }".
    if (invariantText && !invariantText->empty()) out << *invariantText;
    out << "}\n";
}

void ControlState::accept(ModelVisitor* visitor) {
    visitor->visitControlState(this);
}
