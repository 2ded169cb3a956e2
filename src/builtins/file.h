// The file and stream built-ins' work, apart from argument handling: word
// streams on descriptors, bytes, and the directory routines under the
// local-access policy.
#pragma once

// Descriptor checks: a negative one is reported (4203, level 1), 0 is the
// keyboard, and only descriptors that `open` handed out are files.
int stream_write(int fd, const char *text);   // 1, or -1
char *stream_read(int fd);                    // the next word; "" at the end
int stream_getc(int fd);                      // fd > 0: the byte (signed), -1 at the end
int stream_putc(int fd, int c);               // 1, or -1

int file_save(const char *name);              // 1
int dir_is_legal(const char *path);           // 1 or 0
// Every entry of the current directory in the order the system gives them,
// "." and ".." included: a new array of owned names and its count, or -1
// (and *names untouched) when the directory cannot be read.
int dir_list(char ***names);
int dir_change(const char *path);             // 1 or 0
