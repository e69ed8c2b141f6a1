#pragma once

#include "foundation/Json.h"

#include <functional>
#include <memory>
#include <string>

namespace qv::platform {

using Dispatcher = std::function<void(std::function<void()>)>;

// One instance's end of a broadcast channel. A message posted here reaches every other open
// endpoint of the same channel and profile, asynchronously, in the sender's order, through
// each receiver's dispatcher (its service loop). It never reaches the sender itself, and
// nothing reaches an endpoint after close(). Receivers validate what they get.
class ChannelEndpoint
{
public:
    virtual ~ChannelEndpoint() = default;
    virtual void post(const Json& message) = 0;
    virtual void setListener(std::function<void(const Json&)> listener) = 0;
    virtual void close() = 0;
};

// Process-wide registry of broadcast channels keyed by (profile directory, channel name).
class ChannelHub
{
public:
    static ChannelHub& instance();

    std::shared_ptr<ChannelEndpoint>
    open(const std::string& profileKey, const std::string& channelName, Dispatcher dispatcher);

    struct Impl; // shared with the endpoints, defined in the source file

private:
    ChannelHub();
    std::shared_ptr<Impl> m_impl;
};

} // namespace qv::platform
