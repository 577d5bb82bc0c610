/*
 * Uses areas.def as an X-macro list: first it declares each area's register function, then
 * make_router calls each one in the listed order on a single Router.
 */
#include "api/router.hpp"

namespace zenlark::areas {

#define AREA(name) void register_##name(api::Router&);
#include "areas/areas.def"
#undef AREA

} // namespace zenlark::areas

namespace zenlark::api {

Router make_router() {
    Router router;
#define AREA(name) areas::register_##name(router);
#include "areas/areas.def"
#undef AREA
    return router;
}

} // namespace zenlark::api
