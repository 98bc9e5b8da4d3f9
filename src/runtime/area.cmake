ach_area(runtime DEPS base progress hook input block settings lang pack sound win skin ui gfx stats saves list capture)
