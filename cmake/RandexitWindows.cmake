# The Windows executable: wide console entry, the manifest, and a file that
# needs nothing but system DLLs. Included from src/ for the randexit target.

target_sources(randexit PRIVATE windows/main_windows.cpp)

if(MINGW)
    # The manifest goes in as resource type 24, id 1, through the .rc file.
    target_sources(randexit PRIVATE windows/randexit.rc)
    target_link_options(randexit PRIVATE
        -municode                   # wmain, the wide console entry
        LINKER:--dynamicbase        # ASLR
        LINKER:--high-entropy-va
        LINKER:--nxcompat           # DEP
        LINKER:--no-insert-timestamp)  # two builds of the same source give the same bytes
elseif(MSVC)
    # MSVC's linker embeds a manifest of its own: ours is merged into it as
    # its only trustInfo, so the file still carries exactly one manifest.
    target_sources(randexit PRIVATE windows/randexit.manifest)
    target_link_options(randexit PRIVATE /MANIFESTUAC:NO)
endif()
