#ifndef OSTREL_MODEL_RUNTIME_CONTROL_STATE_H
#define OSTREL_MODEL_RUNTIME_CONTROL_STATE_H

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "model/base/Object.h"
#include "model/base/Ref.h"
#include "model/runtime/ChannelSet.h"
#include "model/runtime/ModelElement.h"

class AbstractTCTLExpression;
class Transition;

// One location of a process. The channel sets and the urgent edge lists are filled by the
// analysis of the owning process; a location is never both committed and urgent.
class ControlState : public Object, public ModelElement {
public:
    ControlState(int16_t index, const char* name, bool committed, bool urgent);
    ~ControlState() override;
    ControlState(const ControlState&) = delete;
    ControlState& operator=(const ControlState&) = delete;

    // Index in the process, in declaration order.
    int16_t getIndex() const { return index; }
    bool isCommitted() const { return committed; }
    bool isUrgent() const { return urgent; }
    const char* getName() const { return name.c_str(); }

    // The non-broadcast channels the outgoing edges may use, and the urgent ones of them.
    ChannelSet& getChannelSets() { return channels; }
    const ChannelSet& getChannelSets() const { return channels; }
    ChannelSet& getUrgentChannelSets() { return urgentChannels; }
    const ChannelSet& getUrgentChannelSets() const { return urgentChannels; }
    // Replaces both sets by empty ones sized for the channels now in ChannelInfo, or for
    // ids up to highest.
    void resizeChannelSets();
    void resizeChannelSets(int highest);

    // Outgoing edges that may synchronise on an urgent binary channel (either direction),
    // and those that may send on an urgent broadcast channel.
    const std::vector<Ref<Transition>>& getUrgentBinary() const { return urgentBinary; }
    const std::vector<Ref<Transition>>& getUrgentBroadcast() const { return urgentBroadcast; }
    void addUrgentBinary(Ref<Transition> edge);
    void addUrgentBroadcast(Ref<Transition> edge);

    // Null when the location has no invariant.
    const Ref<AbstractTCTLExpression>& getInvariant() const { return invariant; }
    // Null when there is no text.
    const char* getInvariantText() const {
        return invariantText ? invariantText->c_str() : nullptr;
    }
    // Stores the formula and a copy of the text (null text gives null).
    void setInvariant(Ref<AbstractTCTLExpression> formula, const char* text);
    // "{ ", the invariant text when present and not empty, "}", line end.
    void printInvariant(std::ostream& out) const;

    void accept(ModelVisitor* visitor) override;

private:
    int16_t index;
    bool committed;
    bool urgent;
    std::string name;
    ChannelSet channels;
    ChannelSet urgentChannels;
    std::vector<Ref<Transition>> urgentBinary;
    std::vector<Ref<Transition>> urgentBroadcast;
    Ref<AbstractTCTLExpression> invariant;
    std::optional<std::string> invariantText;
};

#endif
