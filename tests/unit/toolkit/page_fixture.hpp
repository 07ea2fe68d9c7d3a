#pragma once
// A page on a loop with a recording socket standing in for its client.
#include "toolkit/page.hpp"

#include "recording_socket.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace kestrova::toolkit::testing {

class PageFixture : public ::testing::Test {
protected:
    // The page as the transport leaves it: HTML sent, client connected.
    void connect() {
        PageTransport::render(*page);
        PageTransport::attach(*page, socket);
    }
    void event(int element_id, const std::string& name, Json args = Json::array()) {
        PageTransport::receive(*page, Json({{"type", "event"}, {"id", element_id}, {"name", name}, {"args", std::move(args)}}).dump());
    }
    void event(const Element& element, const std::string& name, Json args = Json::array()) {
        event(element.id(), name, std::move(args));
    }
    template <class F>
    void spawn(F f) {
        boost::asio::co_spawn(loop, std::move(f), boost::asio::detached);
    }
    // The texts that updates carried for one element, in order.
    [[nodiscard]] std::vector<std::string> texts_sent(const Element& element) const {
        std::vector<std::string> out;
        for (const auto& message : socket->of_type("update"))
            for (const auto& record : message["elements"])
                if (record["id"] == element.id()) out.push_back(record.value("text", ""));
        return out;
    }

    boost::asio::io_context loop;
    std::shared_ptr<Page> page = std::make_shared<Page>(loop, "p1");
    std::shared_ptr<RecordingSocket> socket = std::make_shared<RecordingSocket>();
};

}  // namespace kestrova::toolkit::testing
