# >>> ENGINEERS IN THIS TREE: read /work/main/CLAUDE.md first (team rules, build folders, commits, deadline 01:10 UTC). Lead removes this line. <<<
ach_area(runtime DEPS base progress hook input settings lang pack sound win skin ui gfx)
