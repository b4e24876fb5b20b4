#pragma once

// The demo platform's public API on an httplib server:
//   GET /api/v1/lernits?page=N      the Lernit pages (with the faults of DemoFaults)
//   GET /api/v1/lernits/<id>        one Lernit's full record
//   GET /api/v1/courses?page=N      the course pages
//   GET /api/v1/featured/lernits    the featured Lernits
//   GET /api/v1/featured/courses    the featured courses
//   GET /covers/<id>.png            cover images
//
// Handlers run on the server's threads and share nothing mutable but the fault counters (locked).
// `pause(delay)` waits in a handler and gives false when the server is stopping, so slow and
// stalled answers end with the server.

#include "DemoCatalogue.h"
#include "DemoFaults.h"

#include <httplib.h>

#include <chrono>
#include <functional>
#include <memory>

namespace demo {

using Pause = std::function<bool(std::chrono::milliseconds)>;

void installDemoRoutes(
    httplib::Server &server, std::shared_ptr<const DemoCatalogue> catalogue, DemoFaults faults, Pause pause);

} // namespace demo
