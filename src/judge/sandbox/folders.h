// The run folder's files: removing a folder that a program filled however it
// liked, and the copies of the files handed into the boxes.
#pragma once

#include <string>

namespace primora {

// Removes the folder name in parent_fd and everything in it, without
// following links, however deep it goes.
void remove_folder(int parent_fd, const char* name);

// Copies what is left to read of in to out. Returns 0 or an errno value.
int copy_stream(int in, int out);

// Copies the file at source to name in folder_fd, readable by all and
// executable where source is. Returns 0 or an errno value.
int copy_file(const std::string& source, int folder_fd, const std::string& name);

}  // namespace primora
