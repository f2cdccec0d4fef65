#pragma once

namespace vr {

class World;
struct IntrinsicTable;

// The game's intrinsics: every family below, then the actor-flag intrinsics. Filled on the first
// call and shared by every World of the program: a body finds its World through the calling
// machine's host.
const IntrinsicTable& game_intrinsics();
// Gives the World's usecode machine the game's intrinsics. Called once by the game's set-up, before
// the feature objects are built.
void register_intrinsics(World& world);

// The families, each in a file of its own (intrinsics_<family>.cpp). Each enters its numbers in the
// table; the bodies look everything up through the World at the call. Those that start processes,
// open windows or ask the features live here, above those libraries; the position family belongs to
// the world library (world/intrinsic_support.h).
void register_item_property_intrinsics(IntrinsicTable& table);  // shape, frame, quality, status, weight
void register_item_movement_intrinsics(IntrinsicTable& table);  // creation, ether, destruction, movement
void register_interface_intrinsics(IntrinsicTable& table);      // gumps, barks, events and eggs
void register_character_intrinsics(IntrinsicTable& table);      // characters and the actor-flag table
void register_avatar_time_intrinsics(IntrinsicTable& table);    // the Avatar, camera, time, random numbers
void register_screen_sound_intrinsics(IntrinsicTable& table);   // screen, sound, music, processes, spells

}  // namespace vr
