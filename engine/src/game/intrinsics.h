#pragma once

namespace vr {

class World;

// Fills the usecode machine's intrinsic table for one World: every family below, then the
// actor-flag intrinsics. Called once by the game's set-up, before the feature objects are built.
void register_intrinsics(World& world);

// The families, each in a file of its own (intrinsics_<family>.cpp). Each registers its numbers with
// the World's usecode machine; the bodies look everything up through the World at the call. Those
// that start processes, open windows or ask the features live here, above those libraries; the
// position family belongs to the world library (world/intrinsic_support.h).
void register_item_property_intrinsics(World& world);  // shape, frame, quality, status, weight
void register_item_movement_intrinsics(World& world);  // creation, ether, destruction, movement
void register_interface_intrinsics(World& world);      // gumps, barks, events and eggs
void register_character_intrinsics(World& world);      // characters and the actor-flag table
void register_avatar_time_intrinsics(World& world);    // the Avatar, camera, time, random numbers
void register_screen_sound_intrinsics(World& world);   // screen, sound, music, processes, spells

}  // namespace vr
