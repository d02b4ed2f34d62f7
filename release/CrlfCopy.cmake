# Copies a text file with CRLF line ends, for the Windows zip: Notepad on
# Windows 7 shows a file with bare LF ends as one line.
#   cmake -DINPUT=FILE -DOUTPUT=FILE -P CrlfCopy.cmake
file(READ "${INPUT}" text)
string(REPLACE "\r\n" "\n" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
file(WRITE "${OUTPUT}" "${text}")
