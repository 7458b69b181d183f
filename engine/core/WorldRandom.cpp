/*
 * Forwards each static random call to the generator owned by the world that is current at that
 * moment, so worlds stepped in turn on one thread draw from separate sequences.
 */
#include "engine/core/WorldRandom.h"

#include "engine/core/World.h"
#include "engine/math/Random.h"

namespace engine {

// Reseeds the current world's generator alone; other worlds carry on with their own sequences.
void Random::InitState(uint64_t seed) { World::current().random().Seed(seed); }
int Random::Range(int minInclusive, int maxExclusive) {
    return World::current().random().Range(minInclusive, maxExclusive);
}
float Random::Range(float minInclusive, float maxInclusive) {
    return World::current().random().Range(minInclusive, maxInclusive);
}
float Random::value() { return World::current().random().value(); }
Vector3 Random::insideUnitSphere() { return World::current().random().insideUnitSphere(); }
Vector2 Random::insideUnitCircle() { return World::current().random().insideUnitCircle(); }
Vector3 Random::onUnitSphere() { return World::current().random().onUnitSphere(); }
Quaternion Random::rotation() { return World::current().random().rotation(); }

}  // namespace engine
